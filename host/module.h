#pragma once

#include "system.h"

#pragma GCC visibility push(hidden)

// Calls every attached library's entry routine, newest first. No other thread runs any more.
void detach_libraries();

#pragma GCC visibility pop
