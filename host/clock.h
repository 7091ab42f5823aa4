// Local time, in the zone that HostSetTimeZone has given.
#pragma once

#include <time.h>

#include "system.h"

#pragma GCC visibility push(hidden)

// Both are called inside a SystemScope. The first fails for a time whose year would not fit the record.
bool to_local_time(int64_t time, tm& local);
int64_t from_local_time(tm local);

#pragma GCC visibility pop
