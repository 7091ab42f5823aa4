// The functions of <math.h> but for Bessel's: each member of a family runs the same kernel.
#include <math.h>

#include "math/frame.h"

namespace {

using enum MathFunction;

// The caller's flags stay, so everything is masked: an old flag would trap as soon as it was unmasked.
constexpr uint16_t kCeilControl = CW_DEFAULT | RC_UP, kFloorControl = CW_DEFAULT | RC_DOWN;

// Rounds x to an integer in the direction that `control` sets, then puts the caller's control word
// back. With kCeilControl 2.3 gives 3; with kFloorControl -2.5 gives -3. No Outcome or error is
// reported from here.
template <class T>
T round_under(uint16_t control, T x) {
  unsigned caller = read_control_word();
  // This comes before x is widened to Real: under a word that unmasks errors, loading a subnormal
  // or signaling number would trap.
  write_control_word(control);
  Real result = x87::round(x);
  // The narrowing to T on return runs under the caller's word again. It is exact, since an integer
  // rounded from a T fits in a T.
  write_control_word(caller);
  return result;
}

// Both parts have the sign of x, also where the fraction is zero, which x - whole would make +0.
template <class T>
Outcome split_integer(Real x, T* integer) {
  // Infinities and NaNs leave before the store, so this function writes *integer for a finite x
  // alone.
  if (!is_finite(x)) return kInvalid;
  Real whole = kernel::truncate(x);
  *integer = whole;
  // For -2.75, whole is -2 and the fraction -0.75. For -3 the difference is +0, and with_sign
  // turns it into -0.
  return with_sign(x - whole, x);
}

// Splits x into a fraction of magnitude 0.5 up to but not including 1, and a power of two. As in
// split_integer, a value that is not finite is refused before anything is stored.
Outcome split_exponent(Real x, int* exponent) {
  if (!is_finite(x)) return kInvalid;
  // Zero skips the extraction, and this start value then makes its exponent -1 + 1 = 0, while x
  // goes back unchanged, sign included.
  Real power = -1;
  // The extracted significand has a magnitude from 1 up to 2. Halving it is made up for by the 1
  // added to the power: 8 is 1 * 2^3, so the results are 0.5 and 4.
  if (x != 0) x = x87::extract(x, power) / 2;
  *exponent = x87::round_to_int(power) + 1;
  return x;
}

// T is deduced from both arguments, so x and *integer must have the same type; split_integer needs
// it to store the whole part at that width.
template <class T>
T modf_of(const T& x, T* const& integer) {
  return evaluate<split_integer<T>>(kModf, {}, x, integer);
}

// Rounding once, at the result's own precision, makes the root correctly rounded.
template <class T>
T sqrt_of(const T& x) {
  // A double's root computed to 64 bits would be rounded a second time to 53, which can change the
  // last bit. A float does take PC_64 and is rounded twice, harmlessly: 64 bits are more than
  // twice a float's 24 plus 2.
  constexpr Checks kChecks = {.precision = sizeof(T) == sizeof(double) ? PC_53 : PC_64,
                              .exit = MathFrame::kKeepFlags};
  return evaluate<x87::square_root>(kSqrt, kChecks, x);
}

// Only the exceptions that the caller has unmasked are errors, and the caller's flags normally stay.
template <class T>
T atan_of(const T& x) {
  // The whole word is compared, so a caller that changed just the rounding or precision also goes
  // through evaluate. A mask bit is 0 for an unmasked exception, hence the complement: `flags`
  // ends up with the error bits that the caller has unmasked, possibly none.
  unsigned control = read_control_word();
  if (control != CW_DEFAULT)
    return evaluate<kernel::atan>(
        kAtan, {.range = sizeof(T) == sizeof(Real), .flags = ~control & MathFrame::kErrorFlags}, x);
  // Under the default word every exception is masked, so the kernel runs directly, without
  // evaluate's checks.
  T result;
  leave(kernel::atan(x), result);
  return result;
}

}  // namespace

extern "C" {

double ceil(double x) { return round_under(kCeilControl, x); }
float ceilf(float x) { return round_under(kCeilControl, x); }
long double ceill(long double x) { return round_under(kCeilControl, x); }

double floor(double x) { return round_under(kFloorControl, x); }
float floorf(float x) { return round_under(kFloorControl, x); }
long double floorl(long double x) { return round_under(kFloorControl, x); }

// No argument is an error here, so neither the control word nor evaluate is involved.
double fabs(double x) { return magnitude(x); }
float fabsf(float x) { return magnitude(x); }
long double fabsl(long double x) { return magnitude(x); }

double modf(PassedDouble x, double* integer) { return modf_of(x, integer); }
float modff(float x, float* integer) { return modf_of(x, integer); }
long double modfl(long double x, long double* integer) { return modf_of(x, integer); }

// The exponent is an int for all three types, so one split_exponent serves them, unlike
// split_integer.
double frexp(PassedDouble x, int* exponent) { return evaluate<split_exponent>(kFrexp, {}, x, exponent); }
float frexpf(float x, int* exponent) { return evaluate<split_exponent>(kFrexp, {}, x, exponent); }
long double frexpl(long double x, int* exponent) { return evaluate<split_exponent>(kFrexp, {}, x, exponent); }

// The result may fit Real but not the return type: ldexp(1, 2000) is 2^2000, and a double ends
// below 2^1024. That is why kCheckRange is passed.
double ldexp(PassedDouble x, int n) { return evaluate<x87::scale>(kLdexp, kCheckRange, x, n); }
float ldexpf(float x, int n) { return evaluate<x87::scale>(kLdexp, kCheckRange, x, n); }
long double ldexpl(long double x, int n) { return evaluate<x87::scale>(kLdexp, kCheckRange, x, n); }

// The remainder is exact and no larger in magnitude than x, so it needs no range check: fmod(5.5,
// 2) is 1.5.
double fmod(PassedDouble x, PassedDouble y) { return evaluate<x87::remainder>(kFmod, {}, x, y); }
float fmodf(float x, float y) { return evaluate<x87::remainder>(kFmod, {}, x, y); }
long double fmodl(long double x, long double y) { return evaluate<x87::remainder>(kFmod, {}, x, y); }

double log(PassedDouble x) { return evaluate<kernel::log>(kLog, {}, x); }
float logf(float x) { return evaluate<kernel::log>(kLog, {}, x); }
long double logl(long double x) { return evaluate<kernel::log>(kLog, {}, x); }

double log10(PassedDouble x) { return evaluate<kernel::log10>(kLog10, {}, x); }
float log10f(float x) { return evaluate<kernel::log10>(kLog10, {}, x); }
long double log10l(long double x) { return evaluate<kernel::log10>(kLog10, {}, x); }

// exp(800) is about 2.7e347, which Real holds and a double does not.
double exp(PassedDouble x) { return evaluate<kernel::exp>(kExp, kCheckRange, x); }
float expf(float x) { return evaluate<kernel::exp>(kExp, kCheckRange, x); }
long double expl(long double x) { return evaluate<kernel::exp>(kExp, kCheckRange, x); }

double pow(PassedDouble x, PassedDouble y) { return evaluate<kernel::pow>(kPow, kCheckFlags, x, y); }
float powf(float x, float y) { return evaluate<kernel::pow>(kPow, kCheckFlags, x, y); }
long double powl(long double x, long double y) { return evaluate<kernel::pow>(kPow, kCheckFlags, x, y); }

double __powi(PassedDouble x, int n) { return evaluate<kernel::powi>(kPowi, kCheckRange, x, n); }
float __powif(float x, int n) { return evaluate<kernel::powi>(kPowi, kCheckRange, x, n); }
long double __powil(long double x, int n) { return evaluate<kernel::powi>(kPowi, kCheckRange, x, n); }

double sqrt(PassedDouble x) { return sqrt_of(x); }
float sqrtf(float x) { return sqrt_of(x); }
long double sqrtl(long double x) { return sqrt_of(x); }

double sin(PassedDouble x) { return evaluate<kernel::sin>(kSin, kCheckFlags, x); }
float sinf(float x) { return evaluate<kernel::sin>(kSin, kCheckFlags, x); }
long double sinl(long double x) { return evaluate<kernel::sin>(kSin, kCheckFlags, x); }

double cos(PassedDouble x) { return evaluate<kernel::cos>(kCos, kCheckFlags, x); }
float cosf(float x) { return evaluate<kernel::cos>(kCos, kCheckFlags, x); }
long double cosl(long double x) { return evaluate<kernel::cos>(kCos, kCheckFlags, x); }

double tan(PassedDouble x) { return evaluate<kernel::tan>(kTan, kCheckFlags, x); }
float tanf(float x) { return evaluate<kernel::tan>(kTan, kCheckFlags, x); }
long double tanl(long double x) { return evaluate<kernel::tan>(kTan, kCheckFlags, x); }

double asin(PassedDouble x) { return evaluate<kernel::asin>(kAsin, {}, x); }
float asinf(float x) { return evaluate<kernel::asin>(kAsin, {}, x); }
long double asinl(long double x) { return evaluate<kernel::asin>(kAsin, {}, x); }

double acos(PassedDouble x) { return evaluate<kernel::acos>(kAcos, {}, x); }
float acosf(float x) { return evaluate<kernel::acos>(kAcos, {}, x); }
long double acosl(long double x) { return evaluate<kernel::acos>(kAcos, {}, x); }

double atan(PassedDouble x) { return atan_of(x); }
float atanf(float x) { return atan_of(x); }
long double atanl(long double x) { return atan_of(x); }

// The order is y, then x, down to the kernel. A quotient can underflow: atan2(1e-300, 1e300) is
// about 1e-600, too small for a double.
double atan2(PassedDouble y, PassedDouble x) { return evaluate<kernel::atan2>(kAtan2, kCheckRange, y, x); }
float atan2f(float y, float x) { return evaluate<kernel::atan2>(kAtan2, kCheckRange, y, x); }
long double atan2l(long double y, long double x) {
  return evaluate<kernel::atan2>(kAtan2, kCheckRange, y, x);
}

double sinh(PassedDouble x) { return evaluate<kernel::sinh>(kSinh, kCheckRange, x); }
float sinhf(float x) { return evaluate<kernel::sinh>(kSinh, kCheckRange, x); }
long double sinhl(long double x) { return evaluate<kernel::sinh>(kSinh, kCheckRange, x); }

double cosh(PassedDouble x) { return evaluate<kernel::cosh>(kCosh, kCheckRange, x); }
float coshf(float x) { return evaluate<kernel::cosh>(kCosh, kCheckRange, x); }
long double coshl(long double x) { return evaluate<kernel::cosh>(kCosh, kCheckRange, x); }

double tanh(PassedDouble x) { return evaluate<kernel::tanh>(kTanh, {}, x); }
float tanhf(float x) { return evaluate<kernel::tanh>(kTanh, {}, x); }
long double tanhl(long double x) { return evaluate<kernel::tanh>(kTanh, {}, x); }

// Two finite sides can give a result that is out of range: 1.5e308 twice makes about 2.1e308.
double _hypot(PassedDouble x, PassedDouble y) { return evaluate<kernel::hypot>(kHypot, kCheckRange, x, y); }
// An error is reported as kHypot, since this goes through _hypot.
double _cabs(_complex z) { return _hypot(z.x, z.y); }
double _erf(PassedDouble x) { return evaluate<kernel::erf>(kErf, {}, x); }
// Unlike erf, which levels off at 1, this falls towards 0: at 30 it is about 2.6e-393, below a
// double's range.
double _erfc(PassedDouble x) { return evaluate<kernel::erfc>(kErfc, kCheckRange, x); }
// The value is the logarithm of the gamma function, not the function itself: for 5 it is log 24,
// about 3.18.
double _gamma(PassedDouble x) { return evaluate<kernel::log_gamma>(kGamma, kCheckRange, x); }

}  // extern "C"
