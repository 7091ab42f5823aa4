/* Mathematics. */
#ifndef _QEL_MATH_H
#define _QEL_MATH_H

#include <qel/base.h>

/* Declares the mathematical functions in three parallel sets: plain names work on double, an f at
   the end means float and an l long double. Some results come back through a pointer, as in modf()
   and frexp(). Functions beyond the standard ones start with an underscore and exist for double
   only, apart from the __powi group. HUGE_VAL is a compiler built-in, so it needs no object from
   the library. */
#define HUGE_VAL (__builtin_huge_val())

_QEL_BEGIN

/* ---- double ---- */

double ceil(double __x);
/* Rounds towards minus infinity: -2.5 gives -3, where ceil() gives -2. */
double floor(double __x);
double fabs(double __x);
/* Both parts carry the sign of the argument: -3.75 stores -3 and returns -0.75. */
double modf(double __x, double* __integer);
/* The fraction lies in [0.5, 1) in magnitude: 8 returns 0.5 and stores 4, and ldexp(0.5, 4) gives
   8 again. */
double frexp(double __x, int* __exponent);
double ldexp(double __x, int __n);
/* The result has the sign of x: fmod(-7.5, 2) is -1.5. */
double fmod(double __x, double __y);
double log(double __x);
double log10(double __x);
double exp(double __x);
double pow(double __x, double __y);
double __powi(double __x, int __n);
double sqrt(double __x);
double sin(double __x);
double cos(double __x);
double tan(double __x);
double asin(double __x);
double acos(double __x);
double atan(double __x);
/* The ordinate comes first. The signs of both arguments choose the quadrant, which a quotient
   passed to atan() would lose. */
double atan2(double __y, double __x);
double sinh(double __x);
double cosh(double __x);
double tanh(double __x);

/* ---- float ---- */

float ceilf(float __x);
float floorf(float __x);
float fabsf(float __x);
float modff(float __x, float* __integer);
float frexpf(float __x, int* __exponent);
float ldexpf(float __x, int __n);
float fmodf(float __x, float __y);
float logf(float __x);
float log10f(float __x);
float expf(float __x);
float powf(float __x, float __y);
float __powif(float __x, int __n);
float sqrtf(float __x);
float sinf(float __x);
float cosf(float __x);
float tanf(float __x);
float asinf(float __x);
float acosf(float __x);
float atanf(float __x);
float atan2f(float __y, float __x);
float sinhf(float __x);
float coshf(float __x);
float tanhf(float __x);

/* ---- long double ---- */

long double ceill(long double __x);
long double floorl(long double __x);
long double fabsl(long double __x);
long double modfl(long double __x, long double* __integer);
long double frexpl(long double __x, int* __exponent);
long double ldexpl(long double __x, int __n);
long double fmodl(long double __x, long double __y);
long double logl(long double __x);
long double log10l(long double __x);
long double expl(long double __x);
long double powl(long double __x, long double __y);
long double __powil(long double __x, int __n);
long double sqrtl(long double __x);
long double sinl(long double __x);
long double cosl(long double __x);
long double tanl(long double __x);
long double asinl(long double __x);
long double acosl(long double __x);
long double atanl(long double __x);
long double atan2l(long double __y, long double __x);
long double sinhl(long double __x);
long double coshl(long double __x);
long double tanhl(long double __x);

/* ---- Further functions ---- */

double _hypot(double __x, double __y);
#ifdef _QEL_EXTENSIONS
/* The names of its members are a program's own in the strict modes. */
struct _complex {
  double x, y;
};
/* Takes the structure by value; x = 3 and y = 4 give 5. */
double _cabs(struct _complex __z);
#endif
double _erf(double __x);
/* Use this rather than 1 - _erf(x) for large x: at 6 the subtraction gives 0 in double, while the
   true value is about 2.15e-17. */
double _erfc(double __x);
/* The natural logarithm of the gamma function, for a positive argument. */
double _gamma(double __x);

/* Bessel functions of the first and of the second kind. */
double _j0(double __x);
double _j1(double __x);
double _jn(int __order, double __x);
double _y0(double __x);
double _y1(double __x);
double _yn(int __order, double __x);

/* ---- Special values: quiet not-a-numbers, infinities, 0, 1 and 2 to the 63rd ---- */

extern const double _dposqnan, _infinity;
extern const long double _ldposqnan, _ldposinfi, _LHUGE_VAL;
/* 2 to the 63rd is exact as a float, and is the first value too large for a signed 64-bit integer. */
extern const float _fposqnan, _fposinfi, _fzero, _fone, _f2to63;

_QEL_END

#endif
