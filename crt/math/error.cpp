#include "math/error.h"

#include <errno.h>

#include "core/exception.h"
#include "math/frame.h"

namespace {

using enum MathFunction;

constexpr Real kInfinity = __builtin_infl(), kNan = __builtin_nanl("");

constexpr char kNames[][6] = {"log",  "log10", "",      "exp",   "",      "pow",  "asin",  "acos",
                              "atan", "atan2", "sin",   "cos",   "tan",   "",     "sinh",  "cosh",
                              "tanh", "",      "sqrt",  "erf",   "erfc",  "",     "gamma", "fabs",
                              "fmod", "ceil",  "floor", "frexp", "ldexp", "modf", "hypot", "pow"};

bool takes_two_reals(MathFunction function) {
  return function == kPow || function == kAtan2 || function == kFmod || function == kHypot;
}

// A call that has failed. An int or a pointer in the second place is converted like a number.
struct Failure {
  MathFunction function;
  ErrorKind kind;
  Real a, b;
};

struct Default {
  Real result;
  int error;  // for errno, unless 0
};

// The limit that a^b has left the range toward. A zero base is one of __powi's, whose sign counts as well.
Default power_out_of_range(Real a, Real b, bool large) {
  Real limit = large != (b < 0) ? kInfinity : 0;
  return {__builtin_signbit(a) && kernel::is_odd(b) ? -limit : limit, ERANGE};
}

Default pow_default(Real a, Real b) {
  if (a < 0 && (!kernel::is_integer(b) || (b == 0 && !is_finite(a)))) return {-kNan, EDOM};
  if (a == 0) {
    Real pole = kernel::is_odd_integer(b) ? with_sign(kInfinity, a) : kInfinity;
    return {b < 0 ? pole : kNan, EDOM};
  }
  if ((b == 0 && !is_finite(a)) || (a == 1 && !is_finite(b))) return {kNan, EDOM};
  return power_out_of_range(a, b, a < -1 || a >= 1);
}

// Neither argument is a NaN.
Default default_of(const Failure& failure) {
  auto [function, kind, a, b] = failure;
  switch (function) {
    case kLog:
    case kLog10: return a == 0 ? Default{-kInfinity, ERANGE} : Default{-kNan, EDOM};
    case kExp: return {a < 0 ? 0 : kInfinity, ERANGE};
    case kPow: return pow_default(a, b);
    case kPowi: return b == 0 ? Default{kNan, EDOM} : power_out_of_range(a, b, magnitude(a) >= 1);
    case kAsin:
    case kAcos:
    case kAtan2:
    case kSqrt:
    case kFmod: return {0, EDOM};
    case kSin:
    case kCos:
    case kTan:
    case kFrexp:
    case kModf: return {kNan, EDOM};
    case kSinh:
    case kLdexp: return {kind == kUnderflow ? 0 : with_sign(kInfinity, a), ERANGE};
    case kCosh:
    case kHypot: return {kind == kUnderflow ? 0 : kInfinity, ERANGE};
    case kErfc: return a < 0 ? Default{2, ERANGE} : Default{0, kind == kUnderflow ? ERANGE : 0};
    case kGamma: return __builtin_signbit(a) ? Default{-kNan, EDOM} : Default{kInfinity, ERANGE};
    default: return {kNan, ERT_MATH};
  }
}

int type_of(const Failure& failure) {
  auto [function, kind, a, b] = failure;
  if (kind == kGammaNotPositive || kind == kZeroToZero || kind == kTwoZeros) return _MATH_DOMAIN;
  if (kind == kTotalLoss) return _MATH_TOTAL_LOSS;
  if (kind == kUnderflow) return _MATH_UNDERFLOW;
  if (kind == kOverflow) return _MATH_OVERFLOW;
  switch (function) {
    case kLog:
    case kLog10: return a == 0 ? _MATH_SINGULARITY : a < 0 ? _MATH_DOMAIN : _MATH_OTHER;
    case kPow: return (a == 0 && b <= 0) || (a < 0 && !kernel::is_integer(b)) ? _MATH_DOMAIN : _MATH_OTHER;
    case kAsin:
    case kAcos:
    case kAtan2:
    case kSqrt:
    case kFmod:
    case kFrexp:
    case kModf: return _MATH_DOMAIN;
    default: return _MATH_OTHER;
  }
}

// Looks at the bits, because loading a NaN makes it quiet.
template <class T>
bool is_signaling(const T& value) {
  constexpr int kDigits = sizeof(T) == sizeof(float)    ? FLT_MANT_DIG
                          : sizeof(T) == sizeof(double) ? DBL_MANT_DIG
                                                        : LDBL_MANT_DIG;
  constexpr int kQuietBit = kDigits - 2;
  return is_nan(enter(value)) && !(*at<uint8_t>(&value, kQuietBit / 8) >> kQuietBit % 8 & 1);
}

}  // namespace

// Under a control word that unmasks errors, the x87 traps on a subnormal or signaling number, so only the
// hook runs under the caller's word: the arguments are converted, the record filled and the outputs stored
// inside frames, with every exception masked.
template <class T>
T __math_error(MathFunction function, ErrorKind kind, const T& first, const void* second) {
  MathErrorRecord record = {.name = kNames[int(function)]};
  T result, argument;
  int error;
  {
    MathFrame frame;
    Failure failure = {function, kind, enter(first), 0};
    bool second_prevails = !is_nan(failure.a);
    if (takes_two_reals(function)) {
      const T& other = *static_cast<const T*>(second);
      failure.b = enter(other);
      second_prevails |= is_signaling(other) && !is_signaling(first);
    } else if (second) {
      failure.b = *static_cast<const int*>(second);
    }

    Real nan = second_prevails ? failure.b : failure.a;
    Default fallback = is_nan(nan) ? Default{nan + nan, EDOM} : default_of(failure);
    error = fallback.error;
    record.type = type_of(failure);
    leave(fallback.result, result);
    leave(failure.a, argument);
    leave(failure.a, record.first);
    leave(failure.b, record.second);
    leave(fallback.result, record.retval);
    asm volatile("" : "+m"(record), "+m"(error));
  }

  if constexpr (sizeof(T) == sizeof(double)) {
    if (__matherr_hook(&record, kind, int(function))) return record.retval;
  }
  {
    MathFrame frame;  // under the word that the hook has left
    if (function == kModf) leave(enter(argument), **static_cast<T* const*>(second));
    if (function == kFrexp) **static_cast<int* const*>(second) = 0;
  }
  if (error) errno = error;
  if constexpr (sizeof(T) == sizeof(double)) return record.retval;
  return result;
}

template float __math_error(MathFunction, ErrorKind, const float&, const void*);
template double __math_error(MathFunction, ErrorKind, const double&, const void*);
template long double __math_error(MathFunction, ErrorKind, const long double&, const void*);
