#pragma once

#include "system.h"

#pragma GCC visibility push(hidden)

// Calls every attached library's entry routine, newest first. No other thread runs any more.
void detach_libraries();

// Where the program's file is, as Linux told it at the start; empty when it did not.
extern const char* program_file;

// Whether this process runs under the emulator.
bool is_emulated();

#pragma GCC visibility pop
