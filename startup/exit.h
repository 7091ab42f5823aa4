// The exit list of one program or module. Each has its own, so these names are never exported; to
// the linker they have reserved ones, which cannot clash with the program's.
#pragma once

#include <qel/runtime.h>

extern _CrtExitList own_exit_list asm("__qel_exit_list");

// Runs the exit list, then whatever else the start-up object wants done before the libraries are detached.
void finish() asm("__qel_finish");
