// Between time values and broken-down times.
#pragma once

#include <limits.h>
#include <qel/locale_objects.h>
#include <time.h>

constexpr double kNoTime = -1;

inline time_t to_time_t(double time) { return time > LONG_MAX ? time_t(kNoTime) : time_t(time); }

// In UTC when `zone` is null. Gives null for no time, and for one whose year would not fit the record.
tm* __time_to_tm(double time, tm* record, const TodObject* zone);
