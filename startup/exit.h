// The exit list of one program or module. Each has its own, so these names are never exported; to
// the linker they have reserved ones, which cannot clash with the program's.
#pragma once

#include <qel/runtime.h>

extern _CrtExitList own_exit_list asm("__qel_exit_list");

// Runs the exit list while other threads may still add to it; exit calls it.
void run_own_exit_list() asm("__qel_run_own_exit_list");

// Runs the exit list, then whatever else the start-up object wants done before the libraries are detached.
void finish() asm("__qel_finish");

// What exit does first. A module hands the call on to the program's exit, so that the program's exit
// functions run as well as its own, which the end of the process runs as it detaches the module. A program
// does nothing.
void hand_on_exit(int code) asm("__qel_hand_on_exit");
