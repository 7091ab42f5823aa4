// The terminal and its mode.
//
// A keyboard service puts the terminal in key mode (no lines, no echo) and leaves it so, or keys typed
// between two calls would be echoed. The old mode comes back whenever somebody else is about to use the
// terminal: a read through a handle, a child, or the shell when this process stops or ends.
#pragma once

#include "system.h"

#pragma GCC visibility push(hidden)

// These give the terminal's descriptor, or -1 when the process has no terminal.
int find_terminal();
int enter_key_mode();

// Safe in a signal handler.
void restore_terminal();
// Restores it if the handle is a terminal's.
void release_terminal_for(HostHandle handle);

#pragma GCC visibility pop
