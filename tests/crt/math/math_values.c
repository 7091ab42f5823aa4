/* The exported functions' results. The compiler works out the expected ones, exactly, as it builds this. */
#include <float.h>
#include <limits.h>
#include <math.h>
#include <string.h>

#include "check.h"

/* Relative to `expected`, so an expected 0 must be met exactly, and a NaN on either side fails.
   FLT_EPSILON / 2, or 2^-24, is the most that one correct rounding to a normal float can be off. */
static int is_near(long double actual, long double expected, long double tolerance) {
  return __builtin_fabsl(actual - expected) <= tolerance * __builtin_fabsl(expected);
}

/* An emulator gives some long double functions no more than the precision of a double. */
#define CHECK_FAMILY(name, ...)                                                                \
  do {                                                                                         \
    CHECK(is_near(name##f(__VA_ARGS__), __builtin_##name##l(__VA_ARGS__), FLT_EPSILON / 2));   \
    CHECK(is_near(name(__VA_ARGS__), __builtin_##name##l(__VA_ARGS__), 1.5 * DBL_EPSILON));    \
    CHECK(is_near(name##l(__VA_ARGS__), __builtin_##name##l(__VA_ARGS__), 1.5 * DBL_EPSILON)); \
  } while (0)

/* Each argument is exact as a float, as the float function would otherwise answer for another
   number than the reference: 0.1f is off 0.1 by 1.5e-9. */
static void check_families(void) {
  errno = 0;
  CHECK_FAMILY(ceil, -2.5);
  CHECK_FAMILY(floor, -2.5);
  CHECK_FAMILY(fabs, -2.5);
  CHECK_FAMILY(ldexp, 3, -70);
  /* One fprem takes at most 63 off the difference of the exponents, here 118, so the x87 needs
     more than one. */
  CHECK_FAMILY(fmod, -0x1.8p120, 7);
  CHECK_FAMILY(log, 0.75);
  CHECK_FAMILY(log10, 12345);
  CHECK_FAMILY(exp, -40.5);
  CHECK_FAMILY(pow, 2.5, 7.25);
  CHECK_FAMILY(pow, -2.5, -7);
  CHECK_FAMILY(sqrt, 7);
  /* 355 is within 0.00004 of 113 pi, so nearly all its leading digits cancel in the reduction and
     leave about -0.00003. */
  CHECK_FAMILY(sin, 355);
  CHECK_FAMILY(sin, -1e10);
  CHECK_FAMILY(cos, 2);
  CHECK_FAMILY(cos, 0x1.234568p62);
  CHECK_FAMILY(cos, -0x1.7p40);
  CHECK_FAMILY(tan, 11);
  CHECK_FAMILY(tan, -100000);
  CHECK_FAMILY(asin, -0.25);
  CHECK_FAMILY(acos, -1);
  CHECK_FAMILY(atan, 3);
  CHECK_FAMILY(atan2, -1, -2);
  CHECK_FAMILY(sinh, 0x1p-20);
  CHECK_FAMILY(sinh, -3);
  CHECK_FAMILY(cosh, -60);
  CHECK_FAMILY(tanh, -0.5);
  CHECK_FAMILY(tanh, 2);
  CHECK_EQ(errno, 0);
}

TEST(every_family_in_every_precision) { check_families(); }

TEST(the_callers_control_word_neither_matters_nor_changes) {
  static const unsigned words[] = {CW_DEFAULT | RC_CHOP, (CW_DEFAULT & ~MCW_PC) | PC_53 | RC_UP, 0x0362};
  for (size_t i = 0; i < COUNT_OF(words); ++i) {
    _clear87();
    _control87(words[i], ~0u);
    check_families();
    CHECK_FAILS(log(0), -HUGE_VAL, ERANGE);
    CHECK_FAILS(sqrtf(-1), 0, EDOM);
    CHECK_EQ(_control87(CW_DEFAULT, ~0u), words[i]);
  }
}

TEST(results_are_rounded_to_their_type) {
  double ten_to_the_n = 1;
  /* 10^22 is the last power of ten that a double holds exactly, as 5^22 still fits in 53 bits, so
     nothing less than equality will do. */
  for (int n = 0; n <= 22; ++n, ten_to_the_n *= 10) {
    CHECK(pow(10, n) == ten_to_the_n);
    CHECK(log10(ten_to_the_n) == n);
  }
  /* An x87 register could return more bits than the type has; the cast to long double keeps them,
     so the comparison would see them. */
  CHECK((long double)expf(1) == (float)__builtin_exp(1));
  /* The root is a hair below 1 - 2^-54, the middle between this argument and 1. Rounded to 64 bits
     first, it would land on the middle, and the tie would go to 1. */
  CHECK(sqrt(0x1.fffffffffffffp-1) == 0x1.fffffffffffffp-1); /* rounding twice would give 1 */
}

TEST(parts_of_a_number) {
  int exponent;
  CHECK(frexp(8, &exponent) == 0.5 && exponent == 4);
  CHECK(frexp(0, &exponent) == 0 && exponent == 0);
  /* A subnormal, so the exponent is below the type's normal range: -3 * 2^-149 is -0.75 * 2^-147. */
  CHECK(frexpf(-3 * FLT_TRUE_MIN, &exponent) == -0.75 && exponent == -147);
  CHECK(frexpl(LDBL_TRUE_MIN, &exponent) == 0.5 && exponent == -16444);
  double whole;
  float whole_float;
  long double whole_long;
  CHECK(modf(-2.5, &whole) == -0.5 && whole == -2);
  CHECK(modff(3.75, &whole_float) == 0.75 && whole_float == 3);
  CHECK(modfl(0x1p62L + 0.5L, &whole_long) == 0.5 && whole_long == 0x1p62L);
  /* Both parts have the sign of the argument, also a fraction of zero. */
  CHECK(__builtin_signbit(modf(-3, &whole)) && whole == -3);
  CHECK(__builtin_signbit(modff(-0.0f, &whole_float)) && __builtin_signbit(whole_float));
  CHECK(__builtin_signbit(modfl(-0x1p70L, &whole_long)) && whole_long == -0x1p70L);
  CHECK(!__builtin_signbit(modf(4, &whole)) && whole == 4);
}

/* Next to 1, 1 + x is rounded in a long double, and 1 - x must not be worked out from it. */
TEST(arcsine_and_arccosine_of_long_doubles_next_to_one) {
  /* For a small d, acos(1 - d) is about sqrt(2d). Here d is 2^-64, which gives 2^-31.5, written as
     2^-31 over the square root of 2. */
  const long double below_one = 1 - LDBL_EPSILON / 2, root = 0x1p-31L * 0.70710678118654752440L;
  CHECK(is_near(acosl(below_one), root, 1e-15) && is_near(acosl(-below_one), 2 * acosl(0) - root, 1e-15));
  CHECK(is_near(asinl(below_one), asinl(1) - root, 1e-15));
  CHECK_FAILS(asinl(1 + LDBL_EPSILON), 0, EDOM);
  CHECK_FAILS(acosl(-1 - LDBL_EPSILON), 0, EDOM);
}

TEST(extremes_that_are_no_errors) {
  errno = 0;
  CHECK(__powi(1e200, 1) == 1e200 && __powil(0x1p8191L, 2) == 0x1p16382L && __powif(-2, -3) == -0.125);
  CHECK(__powi(-1, INT_MIN) == 1 && __powi(_dposqnan, 0) == 1);
  /* 10^400 is too large for a double but not for the x87's format, and that is no error; in
     math_errors.c 10^5000 exceeds both and is one. */
  CHECK(pow(10, 400) == HUGE_VAL && pow(10, -400) == 0 && pow(-1, 1e300) == 1);
  CHECK(ldexp(1, -1022) == DBL_MIN && _cabs((struct _complex){0x3p1000, 0x4p1000}) == 0x5p1000);
  CHECK(expl(LDBL_TRUE_MIN) == 1 && coshl(LDBL_TRUE_MIN) == 1 && tanhl(LDBL_MIN / 4) > 0);
  /* e^11357 exceeds the largest long double, near e^11356.5, but half of it does not. */
  CHECK(is_near(coshl(-11357), __builtin_coshl(11357), 1e-14));
  CHECK(tanh(-HUGE_VAL) == -1 && _erf(HUGE_VAL) == 1 && _erfc(-30) == 2);
  CHECK(_gamma(1) == 0 && !__builtin_signbit(_gamma(1)) && _gamma(2) == 0);
  CHECK(_y1(0) == -HUGE_VAL && _jn(5, 0) == 0);

  double (*const passing[])(double) = {ceil, fabs, log,   exp,    sqrt, asin, atan, sinh, cosh,
                                       tanh, _erf, _erfc, _gamma, _j0,  _j1,  _y0,  _y1};
  for (size_t i = 0; i < COUNT_OF(passing); ++i) CHECK(__builtin_isnan(passing[i](_dposqnan)));
  CHECK(__builtin_isnan(_jn(3, _dposqnan)) && __builtin_isnan(_yn(3, _dposqnan)));
  CHECK(__builtin_isnan(pow(_dposqnan, 2)) && __builtin_isnan(fmod(_dposqnan, 2)));
  CHECK_EQ(errno, 0);
}

/* Minus zero keeps its sign in its odd powers alone, as (-0) * (-0) is +0. */
TEST(powers_of_minus_zero) {
  /* Each y is exact in a float. At 1e30 a float's neighbours are far more than 2 apart, so it
     counts as even. */
  static const struct {
    float y;
    int negative;
  } powers[] = {{1, 1}, {3, 1}, {2, 0}, {0.5, 0}, {1e30, 0}, {HUGE_VAL, 0}};
  errno = 0;
  for (size_t i = 0; i < COUNT_OF(powers); ++i) {
    float y = powers[i].y;
    double d = pow(-0.0, y);
    float f = powf(-0.0f, y);
    long double l = powl(-0.0L, y);
    CHECK(d == 0 && !!__builtin_signbit(d) == powers[i].negative);
    CHECK(f == 0 && !!__builtin_signbit(f) == powers[i].negative);
    CHECK(l == 0 && !!__builtin_signbit(l) == powers[i].negative);
  }
  /* 2^63 + 1 is odd and takes all 64 bits of a long double; it is also past the range of a signed
     64-bit integer. */
  CHECK(__builtin_signbit(powl(-0.0L, 0x1p63L + 1)) && !__builtin_signbit(powl(-0.0L, 0x1p63L)));
  CHECK_EQ(errno, 0);
  CHECK_FAILS(powf(-0.0f, -2), HUGE_VAL, EDOM);
  CHECK_FAILS(powl(-0.0L, -0.5), HUGE_VAL, EDOM);
  CHECK_FAILS(powl(-0.0L, -3), -HUGE_VAL, EDOM);
}

TEST(an_old_flag_is_no_error) {
  volatile double zero = 0, nan;
  errno = 0;
  /* Volatile operands make the division happen at run time, where it leaves the invalid flag set
     for the next call to find. */
  nan = zero / zero;
  CHECK(_status87() & EM_INVALID);
  CHECK(sqrt(4) == 2 && nan != nan);
  nan = zero / zero;
  CHECK(exp(0) == 1 && nan != nan);
  CHECK_EQ(errno, 0);
}

/* They judge only what their own computation raised, and their caller may look at it. */
TEST(the_flags_of_sin_cos_tan_pow_and_sqrt_stay) {
  volatile double zero = 0, nan;
  _clear87();
  CHECK(sqrt(2) > 1 && (_status87() & MCW_EM) == EM_INEXACT);
  /* 2^-1074.5 rounds up to the smallest subnormal, 2^-1074, so the result is above 0 and still
     underflows. */
  CHECK(pow(2, -1074.5) > 0 && _status87() & EM_UNDERFLOW);
  CHECK(exp(1) > 2 && (_status87() & MCW_EM) == 0);
  nan = zero / zero;
  CHECK(sqrt(4) == 2 && (_status87() & MCW_EM) == 0 && nan != nan); /* an old error flag goes first */
  /* Unmasking an exception whose flag is set makes it pending, and a real x87 then traps. */
  _control87(0, EM_UNDERFLOW);
  CHECK(pow(2, -1074.5) > 0 && !(_status87() & EM_UNDERFLOW));
  _fpreset();
}

/* Unmasking an exception whose flag is set makes it pending, and a real x87 then traps. */
TEST(an_old_flag_does_not_trap_in_ceil_or_floor) {
  enum { kPending = 0x80 };
  volatile double zero = 0, infinity = 1 / zero;
  CHECK(ceil(1.5) == 2 && floor(-1.5) == -2 && infinity == HUGE_VAL);
  /* The flag of the division by zero has to survive both calls, and without the pending bit. */
  CHECK_EQ(_status87() & (EM_ZERODIVIDE | kPending), EM_ZERODIVIDE);
}

TEST(special_functions) {
  CHECK(is_near(_erf(-0.5), __builtin_erfl(-0.5), DBL_EPSILON));
  CHECK(is_near(_erfc(12), __builtin_erfcl(12), DBL_EPSILON));
  CHECK(is_near(_gamma(0.5), __builtin_logl(__builtin_tgammal(0.5)), DBL_EPSILON));
  CHECK(_j0(1) == (double)__builtin_j0(1) && _j1(-1) == (double)__builtin_j1(-1));
  CHECK(is_near(_j0(-5), __builtin_j0l(5), 1e-15) && is_near(_j1(-10), __builtin_j1l(-10), 1e-15));
  CHECK(is_near(_y0(0.5), __builtin_y0l(0.5), 1e-15) && is_near(_y1(1e15), __builtin_y1l(1e15), 1e-15));
  CHECK(is_near(_jn(50, 1), __builtin_jnl(50, 1), 1e-15) && is_near(_jn(-3, 7), __builtin_jnl(-3, 7), 1e-15));
  CHECK(is_near(_yn(-3, 7), __builtin_ynl(-3, 7), 1e-15) && _yn(-1, 2) == -_y1(2) && _jn(-1, 2) == -_j1(2));
  CHECK(is_near(_yn(100, 0.125), __builtin_ynl(100, 0.125), 1e-15));
  /* About -1.3e300, just inside a double; 1e-160 in its place overflows in math_errors.c. */
  CHECK(is_near(_yn(2, 1e-150), __builtin_ynl(2, 1e-150), 1e-15));
}

/* J of an odd order is an odd function, also at zero and where its value is too small for a double. */
TEST(zeros_of_bessel_functions_have_their_sign) {
  /* J of order -n is J of n, negated if n is odd, so order -1 turns +0 into -0, while -2 gives the
     same as 2. */
  static const struct {
    int order;
    double x;
    int negative;
  } zeros[] = {{1, -0.0, 1}, {1, 0, 0},  {1, -1e-310, 1}, {-1, 0, 1},   {-1, -0.0, 0},
               {3, -0.0, 1}, {-3, 0, 1}, {-3, -0.0, 0},   {2, -0.0, 0}, {-2, -0.0, 0}};
  errno = 0;
  for (size_t i = 0; i < COUNT_OF(zeros); ++i) {
    double result = _jn(zeros[i].order, zeros[i].x);
    CHECK(result == 0 && !!__builtin_signbit(result) == zeros[i].negative);
  }
  CHECK(__builtin_signbit(_j1(-0.0)) && __builtin_signbit(_j1(-DBL_MIN)) && !__builtin_signbit(_j1(DBL_MIN)));
  CHECK_EQ(errno, 0);
}

TEST(huge_orders_and_arguments_end_soon) {
  /* J2(x) is 2/x * J1(x) - J0(x), and at 2^52 the first term is too small to count. */
  CHECK(is_near(_jn(2, 0x1p52), -_j0(0x1p52), 1e-13));
  /* J(n, n) tends to this constant over the cube root of n, and Y(n, n) to -sqrt(3) times that. */
  long double limit = 0.44730731839647230L / __builtin_cbrtl(0x1p31L);
  /* The order's magnitude, 2^31, does not fit in an int; it is even, so the sign stays. */
  CHECK(is_near(_jn(INT_MIN, 0x1p31), limit, 1e-7));
  CHECK(is_near(_jn(INT_MIN, 0x1p31 - 0x1p-20), limit, 1e-7));
  CHECK(is_near(_yn(INT_MIN, 0x1p31), -__builtin_sqrtl(3) * limit, 1e-7));
  CHECK_FAILS(_jn(INT_MAX, 1e6), 0, ERANGE);
  CHECK_FAILS(_yn(INT_MAX, 2e9), -HUGE_VAL, ERANGE);
}

TEST(special_values) {
  CHECK(memcmp(&_dposqnan, "\0\0\0\0\0\0\xF8\x7F", 8) == 0 && memcmp(&_fposqnan, "\0\0\xC0\x7F", 4) == 0);
  CHECK(memcmp(&_ldposqnan, "\0\0\0\0\0\0\0\xC0\xFF\x7F", 10) == 0);
  CHECK(_infinity == HUGE_VAL && _LHUGE_VAL == HUGE_VAL && _fposinfi == HUGE_VAL);
  /* Volatile, since the compiler may take two names for two objects and settle the comparison as
     false at build time. */
  const long double* volatile other_name = &_ldposinfi;
  CHECK(other_name == &_LHUGE_VAL);
}
