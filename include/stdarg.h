/* Variable argument lists. */
#ifndef _QEL_STDARG_H
#define _QEL_STDARG_H

#include <qel/base.h>

/* Maps the standard names onto compiler built-ins, because plain C cannot tell where the unnamed
   arguments lie. */
typedef __builtin_va_list va_list;

#define va_start(list, last) __builtin_va_start(list, last)
#define va_arg(list, type) __builtin_va_arg(list, type)
#ifdef _QEL_C99_NAMES
#define va_copy(to, from) __builtin_va_copy(to, from)
#endif
#define va_end(list) __builtin_va_end(list)

#endif
