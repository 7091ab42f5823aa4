/* Assertions. Each inclusion looks at NDEBUG anew. */
#include <qel/base.h>

#ifndef _QEL_ASSERT_H
#define _QEL_ASSERT_H

_QEL_BEGIN

_QEL_NORETURN void _assert(const char* __expression, const char* __file, unsigned __line);

_QEL_END

#if defined __STDC_VERSION__ && __STDC_VERSION__ >= 201112L
#define static_assert _Static_assert
#endif

#endif

#undef assert
#ifdef NDEBUG
#define assert(condition) ((void)0)
#else
#define assert(condition) ((condition) ? (void)0 : _assert(#condition, __FILE__, __LINE__))
#endif
