// The mathematics itself, in 80-bit arithmetic. A kernel expects every exception masked and rounding to
// nearest. It signals an error by raising the x87's flag for it, or by giving an ErrorKind. A quiet NaN
// passes through unless the kernel says otherwise.
//
// Kernels use nothing else of the library, so that they can also be built for x86-64 and measured there.
#pragma once

#include "math/instructions.h"

// The hook's second argument.
enum ErrorKind : int {
  kNoError = 0,
  kGammaNotPositive = 2005,
  kZeroToZero = 2006,
  kTwoZeros = 2014,
  kTotalLoss = 2017,
  kUnderflow = 3001,
  kOverflow = 3002,
  kZeroDivide = 3004,
  kInvalid = 3006,
};

struct Outcome {
  Outcome(Real result) : value(result), error(kNoError) {}
  Outcome(ErrorKind kind) : value(0), error(kind) {}

  Real value;
  ErrorKind error;
};

namespace kernel {

// ---- Parts of a number ----

inline bool is_integer(Real x) { return x87::round(x) == x; }
inline bool is_odd(Real integer) { return !is_integer(integer / 2); }
inline bool is_odd_integer(Real x) { return is_integer(x) && is_odd(x); }

inline Real truncate(Real x) {
  Real nearest = x87::round(x);
  return magnitude(nearest) > magnitude(x) ? nearest - with_sign(1, x) : nearest;
}

// ---- Logarithms and powers ----

inline Real log(Real x) { return x87::times_log2(kLn2, x); }
inline Real log10(Real x) { return x87::times_log2(kLog10Of2, x); }

// 2^(t + more). An infinite t is invalid.
inline Real exp2(Real t, int more = 0) {
  Real n = x87::round(t);
  return x87::scale(x87::exp2_minus_1(t - n) + 1, more ? n + more : n);
}

// Below this, e^x is 1, and working that out could raise a false underflow.
constexpr Real kNegligible = 0x1p-70L;

inline Real exp(Real x) { return is_less(magnitude(x), kNegligible) ? 1 : exp2(x * kLog2E); }

Outcome pow_of_other(Real x, Real y);  // x is not positive

inline Outcome pow(Real x, Real y) {
  if (is_less(0, x)) return exp2(x87::times_log2(y, x));
  return pow_of_other(x, y);
}

Outcome powi(Real x, int n);

inline Real hypot(Real x, Real y) { return x87::square_root(x * x + y * y); }

Real sinh(Real x);
Real cosh(Real x);
Real tanh(Real x);

// ---- Trigonometry ----

// quadrant * pi/2 + rest, modulo a whole turn
struct Angle {
  Real rest;
  int quadrant;
};

// For |x| below 2^63.
Angle reduce(Real x);
Real sine_of(const Angle& angle);
inline Real cosine_of(const Angle& angle) { return sine_of({angle.rest, angle.quadrant + 1}); }

// The instruction's answer stands where the error of its own reduction is too small to matter: where the
// angle is at most this many times the result.
constexpr Real kTolerance = 32768;

// A pole is as sensitive to the angle as a zero is.
inline Real distance_from_zero_or_pole(Real tangent) {
  Real size = magnitude(tangent);
  return size < 1 ? size : 1 / size;
}

// The angles that the instruction leaves, reduced here. A NaN is invalid.
Outcome sin_reduced(Real x);
Outcome cos_reduced(Real x);
Outcome tan_reduced(Real x);

template <auto instruction, auto of_reduced, auto margin = magnitude>
Outcome circular(Real x) {
  Real size = magnitude(x);
  if (size <= kTolerance) {
    Real result = instruction(x);
    if (kTolerance * margin(result) >= size) return result;
  }
  return of_reduced(x);
}

inline Outcome sin(Real x) { return circular<x87::sine, sin_reduced>(x); }
inline Outcome cos(Real x) { return circular<x87::cosine, cos_reduced>(x); }
inline Outcome tan(Real x) { return circular<x87::tangent, tan_reduced, distance_from_zero_or_pole>(x); }

// sqrt(1 - x^2), without the cancellation: near 1, 1 - x is exact, and near -1, 1 + x is. Working 1 - x out
// from a rounded 1 + x would lose a long double's last bit, and with it the sign of 1 - x^2 just beyond 1.
inline Real complement(Real x) { return x87::square_root((1 + x) * (1 - x)); }

inline Real asin(Real x) { return x87::arctangent(x, complement(x)); }
inline Real acos(Real x) { return x87::arctangent(complement(x), x); }
inline Real atan(Real x) { return x87::arctangent(x, 1); }

inline Outcome atan2(Real y, Real x) {
  if (y == 0 && x == 0) return kTwoZeros;
  return x87::arctangent(y, x);
}

// ---- Special functions, to the precision of a double ----

Real erf(Real x);
Real erfc(Real x);
Outcome log_gamma(Real x);

// For |x| up to 2^52 and, in the second kind, above 0; never a NaN. The orders are 2 or more. A result
// beyond the range of a double is only known to be beyond it.
Real j0(Real x);
Real j1(Real x);
Real jn(unsigned n, Real x);
Real y0(Real x);
Real y1(Real x);
Real yn(unsigned n, Real x);

}  // namespace kernel
