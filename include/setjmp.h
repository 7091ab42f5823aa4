/* Non-local jumps. A jump also unwinds the thread's exception handlers. */
#ifndef _QEL_SETJMP_H
#define _QEL_SETJMP_H

#include <qel/base.h>

_QEL_BEGIN

typedef struct __jump_context {
  unsigned __ebp, __eip, __esp, __ebx, __esi, __edi;
  void* __chain;
  unsigned short __control_word;
} jmp_buf[1];

__attribute__((__returns_twice__)) int setjmp(jmp_buf __context);
_QEL_NORETURN void longjmp(jmp_buf __context, int __value);

_QEL_END

#define setjmp setjmp

#endif
