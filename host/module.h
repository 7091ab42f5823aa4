#pragma once

#include "system.h"

#pragma GCC visibility push(hidden)

// Calls every attached library's entry routine, newest first. No other thread runs any more.
void detach_libraries();

// Whether this process runs under the emulator.
bool is_emulated();

#pragma GCC visibility pop
