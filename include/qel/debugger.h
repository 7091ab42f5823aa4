/* How a debugger, or other code outside the library, drives the debug memory functions. */
#ifndef __QEL_DEBUGGER_H
#define __QEL_DEBUGGER_H

#include <qel/runtime.h>
#include <setjmp.h>
#include <stddef.h>

#define _DEBUG_SIGNATURE 0x12344321
#define _DEBUG_CALL_STACK (-1)

_QEL_BEGIN

typedef struct _DebugMessage {
  int number; /* of a run-time message, or _DEBUG_CALL_STACK */
  int insert_count;
  union {
    struct {
      char first[64], second[260], third[16], fourth[16];
    } inserts;
    struct {
      void* const* addresses; /* a null one ends them early */
      int count;
    } stack;
  } body;
} _DebugMessage;

/* While KTV4ZORP is set, reports go here and are not printed. */
typedef struct _DebugMsgBuffer {
  unsigned signature; /* _DEBUG_SIGNATURE once a report or a check is complete */
  int busy;           /* _zorp_heap_check is running */
  jmp_buf resume;
  int sound;  /* the result of the check */
  int locked; /* the check was not run, because a lock was held */
  int count;
  _DebugMessage messages[10];
} _DebugMsgBuffer;

/* Checks the calling thread's default heap. */
_DebugMsgBuffer* _zorp_heap_check(void);

/* The first words of the library's data, in the section .qel.head. They end where the anchor begins. */
typedef struct _DebugEntries {
  /* Makes malloc and its kin use the debug functions, or the plain ones. Gives the previous _heapdbg. */
  int (*set_heap_debug)(int __on);
  /* Announces a report with three breakpoints. Each argument is the buffer. */
  void (*debugger_break)(void* __a, void* __b, void* __c);
  _DebugMsgBuffer* (*heap_check)(void);
  /* Gives the length of `from`, and copies it unless `to` is null. */
  size_t (*strcopy)(char* __to, const char* __from);
} _DebugEntries;

#define _DEBUG_ENTRIES ((const _DebugEntries*)_PGLOBAL_PTR - 1)

_QEL_END

#endif
