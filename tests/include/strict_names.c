/* Outside the strict ISO modes the headers show more names: X/Open's, the run-time's own, and those that a
 * later standard took or gave up. A program in a strict mode may use every one of them for its own. */
extern int not_empty;

#ifdef __STRICT_ANSI__
/* The members of the record that _cabs takes. */
#define x 0
#define y 1
#include <math.h>
#undef x
#undef y
#include <signal.h>
#include <wchar.h>

long wcwidth(const char* text);
/* <wctype.h> has these. */
typedef int wctype_t;
typedef int wctrans_t;
enum { FPX_INVALID, FPX_OVERFLOW };

#ifndef __STDC_VERSION__
#include <float.h>
#include <limits.h>
#include <stdarg.h>

#define DECIMAL_DIG 17
#define va_copy(to, from) ((to) = (from))
/* Such a program may take this for a sign of long long, which strict C90 refuses. */
#ifdef LLONG_MAX
typedef long long widest;
#endif
#endif

#if !defined __STDC_VERSION__ || __STDC_VERSION__ < 201112L
#include <float.h>

#define FLT_TRUE_MIN 1e-45F
#endif

#if defined __STDC_VERSION__ && __STDC_VERSION__ >= 201112L
#include <stdio.h>

long gets(int line);
#endif
#endif
