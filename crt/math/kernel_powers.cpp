// Powers and hyperbolic functions.
#include "math/kernels.h"

namespace kernel {
namespace {

// (e^a + sign * e^-a) / 2 for a positive a. Nothing on the way leaves the range unless the result does.
Real half_sum(Real a, int sign) {
  Real half = exp2(a * kLog2E, -1);
  return is_less(half, 1 / kNegligible) ? half + sign / (4 * half) : half;
}

}  // namespace

Outcome pow_of_other(Real x, Real y) {
  if (is_nan(x)) return x + y;
  if (x == 0) {
    if (y == 0 || is_nan(y)) return kZeroToZero;
    if (y < 0) return kInvalid;
    return is_odd_integer(y) ? x : 0;  // -0 has the sign of its odd powers alone
  }
  if (!is_integer(y)) return kInvalid;

  // An exponent too large to be odd as a double is refused when the result leaves the range, either way.
  Real t = x87::times_log2(y, -x);
  if (y >= 0x1p53L && magnitude(t) >= __LDBL_MAX_EXP__) return kInvalid;
  Real result = exp2(t);
  return is_odd(y) ? -result : result;
}

Outcome powi(Real x, int n) {
  bool singular = x == 0 || magnitude(x) == __builtin_infl();
  if (n == 0 && singular) return kZeroToZero;

  Real result = 1;
  for (unsigned bits = n < 0 ? -unsigned(n) : n; bits; bits >>= 1) {
    if (bits & 1) result *= x;
    if (bits > 1) x *= x;
  }
  // Dividing by a power that has underflowed would hide that error behind a second one.
  return n < 0 && (result != 0 || singular) ? 1 / result : result;
}

Real sinh(Real x) {
  Real t = x * kLog2E;
  if (!is_less(magnitude(t), 1)) return with_sign(half_sum(magnitude(x), -1), x);
  Real u = x87::exp2_minus_1(t);
  return u * (u + 2) / (2 * (u + 1));
}

Real cosh(Real x) { return is_less(magnitude(x), kNegligible) ? 1 : half_sum(magnitude(x), 1); }

Real tanh(Real x) {
  constexpr Real kSaturated = 20;
  Real a = magnitude(x);
  if (is_less(kLn2, a)) return with_sign(a < kSaturated ? 1 - 2 / (exp2(2 * a * kLog2E) + 1) : 1, x);
  Real u = x87::exp2_minus_1(x * kLog2E);
  return u * (u + 2) / (u * (u + 2) + 2);
}

}  // namespace kernel
