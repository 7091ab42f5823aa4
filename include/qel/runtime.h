/* Start-up, termination, exception handlers and messages: for start-up code and libraries. */
#ifndef __QEL_RUNTIME_H
#define __QEL_RUNTIME_H

#include <qel/host.h>
#include <qel/lock.h>

_QEL_BEGIN

/* ---- Start-up and termination ---- */

/* All zero but for the lock, which its owner creates. */
typedef struct _CrtExitList {
  int capacity;
  int count; /* -1 once the list has run */
  void (**entries)(void);
  _CrtSem lock;
} _CrtExitList;

extern struct _CrtGlobalData* _PGLOBAL_PTR;

/* Counted: the first _CRT_init and the last _CRT_term do the work. */
int _CRT_init(void);
void _CRT_term(void);

/* A null list is the library's own. */
int _atexit(void (*__function)(void), _CrtExitList* __list);
void _run_exit_list(void);
void __run_exit_list(_CrtExitList* __list);
int _abort_in_progress(void);
_QEL_NORETURN void _terminate(int __code);

/* The calling thread's word for the C++ library. The block from malloc that it holds goes with the thread. */
void** __cppstore(void);

/* ---- Exceptions ---- */

/* Turns exceptions into signals. The oldest handler on every thread's chain. */
HostExceptionHandler _Exception;
/* Handlers that _Exception asks first, on every thread. */
int _eh_add(HostExceptionHandler* __handler);
int _eh_del(HostExceptionHandler* __handler);

enum {
  _MATH_DOMAIN = 1,
  _MATH_SINGULARITY = 2,
  _MATH_OVERFLOW = 3,
  _MATH_UNDERFLOW = 4,
  _MATH_TOTAL_LOSS = 5,
  _MATH_OTHER = 7
};

typedef struct MathErrorRecord {
  int type; /* one of _MATH_* */
  const char* name;
  double first, second; /* the arguments */
  double retval;
} MathErrorRecord;

/* Sees the errors of the double-precision mathematics. When it gives nonzero, the function that has failed
 * returns `retval` and leaves errno alone. */
typedef int _MathErrorHook(MathErrorRecord* __error, int __kind, int __code);

_MathErrorHook* _exception_dllinit(_MathErrorHook* __hook);
/* For a library that is being unloaded: puts the built-in hook back if `hook` is the one in force. */
void __exception_dllterm(_MathErrorHook* __hook);
/* Also asks for Ctrl-C and Ctrl-Break. */
_MathErrorHook* _exception_procinit(_MathErrorHook* __hook);

/* ---- Numbered messages ---- */

HostError _PrintErrMsg(int __number, const char* const* __inserts, unsigned __count);
/* Gives the handle that is in force afterwards. */
int _set_crt_msg_handle(int __handle);

/* ---- For the classic streams ---- */

/* _write that also tells how much of the data a failed call took. When a text line end was cut in two, it
   sets *cr_written, which starts as 0; a call with the rest of the data then sends only the LF. */
int __write_resumable(int __handle, const void* __data, unsigned __size, unsigned* __taken,
                      char* __cr_written);
/* _vsprintfieee that gives -1 when the text and its terminator need more than `size` bytes. */
int __format_bounded(char* __buffer, unsigned __size, const char* __format, __qel_va_list __arguments);

/* ---- Defined by a module that wants an entry routine. 0 from an attach fails the load. ---- */

/* Hidden, so that a module without one finds none elsewhere: the C++ library exports its own. */
#ifndef _QEL_LIBRARY
__attribute__((__visibility__("hidden"))) HostLibraryEntry _DLL_InitTerm;
#endif

/* Hooks of the C++ library's entry routine. _crtweak(1) runs once the C library has started. wDllMain gets
 * the entry's own arguments, at attach and at detach; 0 fails an attach. _crtweak0, which gives 0, is the
 * library's hook for errors of the mathematics. */
void _crtweak(int __started);
unsigned wDllMain(HostModule __module, unsigned __reason);
_MathErrorHook _crtweak0;

_QEL_END

#endif
