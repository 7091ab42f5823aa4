/* Common types. */
#ifndef _QEL_STDDEF_H
#define _QEL_STDDEF_H

typedef __SIZE_TYPE__ size_t;
typedef __PTRDIFF_TYPE__ ptrdiff_t;
#ifndef __cplusplus
typedef __WCHAR_TYPE__ wchar_t;
#endif

#if (defined __STDC_VERSION__ && __STDC_VERSION__ >= 201112L) || \
    (defined __cplusplus && __cplusplus >= 201103L)
typedef long double max_align_t;
#endif

#undef NULL
#ifdef __cplusplus
#define NULL __null
#else
#define NULL ((void*)0)
#endif

#define offsetof(type, member) __builtin_offsetof(type, member)

#endif
