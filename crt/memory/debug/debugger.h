// The library's side of <qel/debugger.h>. The heap-walk lock guards the buffer.
#pragma once

#include "memory/heap.h"

// Installs the debug functions or the plain ones. Gives the previous _heapdbg.
int _set_heap_debug(int on);

void begin_debugger_report();
// What does not fit in the buffer is dropped.
void queue_message(int number, const char* const* inserts, unsigned count);
void queue_call_stack(int depth, void* const* addresses);
// Jumps back into the debugger's own check if this thread is running one; else breaks, and returns.
void end_debugger_report(WalkLock& walking);
