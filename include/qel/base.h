/* What every public header is written with. */
#ifndef __QEL_BASE_H
#define __QEL_BASE_H

/* Declarations between these two have C linkage and belong to a library's exported interface. */
#ifdef __cplusplus
#define _QEL_BEGIN _Pragma("GCC visibility push(default)") extern "C" {
#define _QEL_END \
  }              \
  _Pragma("GCC visibility pop")
#else
#define _QEL_BEGIN _Pragma("GCC visibility push(default)")
#define _QEL_END _Pragma("GCC visibility pop")
#endif

#define _QEL_NORETURN __attribute__((__noreturn__))

/* Standard headers show names that a conforming program may use itself only outside strict ISO modes. */
#if !defined __STRICT_ANSI__ || defined __cplusplus || defined _XOPEN_SOURCE || defined _POSIX_C_SOURCE
#define _QEL_EXTENSIONS 1
#endif

/* Likewise the names that ISO C took for itself in 1999. */
#if defined _QEL_EXTENSIONS || (defined __STDC_VERSION__ && __STDC_VERSION__ >= 199901L)
#define _QEL_C99_NAMES 1
#endif

/* Assembly may include a header that gives only macros, such as <limits.h>. */
#ifndef __ASSEMBLER__
/* C++98 has no long long, and g++ ignores __extension__ on a typedef. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wlong-long"
typedef long long __qel_llong;
typedef unsigned long long __qel_ullong;
#pragma GCC diagnostic pop
typedef __builtin_va_list __qel_va_list;
typedef struct _CrtStream __qel_stream;
typedef int __qel_wint;
#endif

#endif
