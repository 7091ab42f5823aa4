// What the run-time notes beside each host handle: the HF_ flags of <io.h>, and a byte read ahead.
// A handle belongs to one thread at a time, so only the table's growth takes a lock.
#pragma once

#include <io.h>

int _handle_table_init();  // 0 for success
void _handle_table_term();

// For a handle that the table cannot hold, a test gives false and a change -1.
bool _test_handle_flags(int handle, unsigned mask);
int _or_handle_flags(int handle, unsigned bits);
int _set_handle_flags(int handle, unsigned flags);

// A byte taken from a handle that cannot step back; the next _read delivers it first. -1 is none.
int exchange_held_byte(int handle, int byte);

// For a handle that has just been opened, duplicated or closed: sets the flags and forgets the held byte.
void reset_handle(int handle, unsigned flags);
