/* Threads and processes. */
#ifndef _QEL_PROCESS_H
#define _QEL_PROCESS_H

#include <qel/base.h>

#define P_WAIT 0    /* gives the child's exit code */
#define P_NOWAIT 1  /* gives the child's id */
#define P_OVERLAY 2 /* ends the caller, with code 0, once the child has started */

#define WAIT_CHILD 0
#define WAIT_GRANDCHILD 1 /* the child and all its descendants */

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

/* l: the arguments follow, from the child's name to a null pointer. v: they are in an array.
 * p: the program is looked for along PATH. e: an environment comes last.
 * The arguments are joined by blanks and split again, so one that holds blanks needs double quotes. */
int _spawnl(int __mode, const char* __path, ...) __asm__("_spawnl_ansi");
int _spawnle(int __mode, const char* __path, ...) __asm__("_spawnle_ansi");
int _spawnlp(int __mode, const char* __path, ...) __asm__("_spawnlp_ansi");
int _spawnlpe(int __mode, const char* __path, ...) __asm__("_spawnlpe_ansi");
int _spawnl_ansi(int __mode, const char* __path, ...);
int _spawnle_ansi(int __mode, const char* __path, ...);
int _spawnlp_ansi(int __mode, const char* __path, ...);
int _spawnlpe_ansi(int __mode, const char* __path, ...);
int _spawnv(int __mode, const char* __path, char* const* __argv);
int _spawnve(int __mode, const char* __path, char* const* __argv, char* const* __envp);
int _spawnvp(int __mode, const char* __path, char* const* __argv);
int _spawnvpe(int __mode, const char* __path, char* const* __argv, char* const* __envp);

int _execl(const char* __path, ...) __asm__("_execl_ansi");
int _execle(const char* __path, ...) __asm__("_execle_ansi");
int _execlp(const char* __path, ...) __asm__("_execlp_ansi");
int _execlpe(const char* __path, ...) __asm__("_execlpe_ansi");
int _execl_ansi(const char* __path, ...);
int _execle_ansi(const char* __path, ...);
int _execlp_ansi(const char* __path, ...);
int _execlpe_ansi(const char* __path, ...);
int _execv(const char* __path, char* const* __argv);
int _execve(const char* __path, char* const* __argv, char* const* __envp);
int _execvp(const char* __path, char* const* __argv);
int _execvpe(const char* __path, char* const* __argv, char* const* __envp);

/* After a normal end these give the child's id, and its exit code in bits 8-15 of the status. Otherwise they
 * fail with ERT_CHILDFAIL, and bits 0-7 tell why it ended. */
int _wait(int* __status);
int _cwait(int* __status, int __id, int __action);

_QEL_END

#endif
