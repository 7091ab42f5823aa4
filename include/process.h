/* Threads and processes. */
#ifndef _QEL_PROCESS_H
#define _QEL_PROCESS_H

#include <qel/base.h>

_QEL_BEGIN

/* ---- Threads ---- */

/* Each gives the new thread's id, or -1. `stack` is ignored. Bit 0 of `flags` leaves the thread suspended. */
int _beginthread(void (*__start)(void*), void* __stack, unsigned __stack_size, void* __argument);
int _beginthreadex(void (*__start)(void*), void* __stack, unsigned __stack_size, void* __argument,
                   unsigned __flags, unsigned* __id);
_QEL_NORETURN void _endthread(void);

unsigned* __threadid(void);
#define _threadid (*__threadid())
/* A word of the calling thread's own, for the program to use. */
void** _threadstore(void);

/* ---- Processes ---- */

int _getpid(void);

_QEL_END

#endif
