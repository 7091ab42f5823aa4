/* Common types. A standard header that shows only some of them defines __qel_need_size_t,
 * __qel_need_wchar_t or __qel_need_NULL before it includes this one, and gets no more than those. */
#if !defined __qel_need_size_t && !defined __qel_need_wchar_t && !defined __qel_need_NULL
#ifndef _QEL_STDDEF_H
#define _QEL_STDDEF_H

typedef __PTRDIFF_TYPE__ ptrdiff_t;

#if (defined __STDC_VERSION__ && __STDC_VERSION__ >= 201112L) || \
    (defined __cplusplus && __cplusplus >= 201103L)
typedef long double max_align_t;
#endif

#define offsetof(type, member) __builtin_offsetof(type, member)

#endif
#define __qel_need_size_t
#define __qel_need_wchar_t
#define __qel_need_NULL
#endif

#if defined __qel_need_size_t && !defined _QEL_SIZE_T
#define _QEL_SIZE_T
typedef __SIZE_TYPE__ size_t;
#endif

#if defined __qel_need_wchar_t && !defined _QEL_WCHAR_T && !defined __cplusplus
#define _QEL_WCHAR_T
typedef __WCHAR_TYPE__ wchar_t;
#endif

#ifdef __qel_need_NULL
#undef NULL
#ifdef __cplusplus
#define NULL __null
#else
#define NULL ((void*)0)
#endif
#endif

#undef __qel_need_size_t
#undef __qel_need_wchar_t
#undef __qel_need_NULL
