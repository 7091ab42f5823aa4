// The console as the formatting engines use it. The caller holds the console lock.
#pragma once

// 0, or -1 with errno set.
int _write_console(const char* data, size_t length);
// The next character, echoed unless it was pushed back; or -1 with errno set.
int _getche_core();
// Gives `c`, or -1 when it is -1 or there is no room.
int _ungetch_core(int c);
