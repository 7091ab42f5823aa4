// The error function and the logarithm of the gamma function.
#include "math/coefficients.h"
#include "math/kernels.h"

namespace kernel {
namespace {

// Horner's rule, so the coefficients run from the highest power down to the constant.
template <unsigned N>
Real polynomial(const Real (&coefficients)[N], Real x) {
  Real sum = coefficients[0];
  for (unsigned i = 1; i < N; ++i) sum = sum * x + coefficients[i];
  return sum;
}

// The polynomial sees only the square, so the sign comes from the factor x alone.
Real erf_below_1(Real x) { return x * polynomial(kErfP1, x * x); }

// Needs a >= 1. Below 3 the argument is centred on its interval, so 1.7 is evaluated at 0.2.
Real erfc_from_1(Real a) {
  if (a < 2) return polynomial(kErfP2, a - 1.5L);
  if (a < 3) return polynomial(kErfP3, a - 2.5L);
  Real scaled = a < 8 ? polynomial(kErfP4, 1 / (a * a)) : polynomial(kErfP5, 1 / a);
  return scaled / a * exp(-a * a);
}

Real log_of_1_plus(Real x) { return x87::times_log2_of_1_plus(kLn2, x); }

}  // namespace

Real erf(Real x) {
  // From here erfc is below half the last place of 1, so the difference would round to 1.
  constexpr Real kSaturated = 6.6f;
  Real a = magnitude(x);
  if (is_nan(x) || a < 1) return erf_below_1(x);
  return with_sign(a < kSaturated ? 1 - erfc_from_1(a) : 1, x);
}

Real erfc(Real x) {
  if (is_nan(x) || magnitude(x) < 1) return 1 - erf_below_1(x);
  // Subtracting erf from 1 would cancel nearly all digits for a large positive x.
  return x < 0 ? 2 - erfc_from_1(-x) : erfc_from_1(x);
}

Outcome log_gamma(Real x) {
  constexpr Real kLogRootTwoPi = 0.918938533204672741780329736405617640L;
  constexpr Real kNearZero = 1.0L / 64;  // of the function, at 1 and at 2
  if (is_nan(x)) return x;
  if (x <= 0) return kGammaNotPositive;
  if (x >= 10) return (x - 0.5L) * log(x) - x + kLogRootTwoPi + polynomial(kGammaS, 1 / (x * x)) / x;
  if (x == 1) return Real(0);  // not the -0 that the next line would make of it
  // Here gamma(1 + u) is 1 + u * G1(u). Passing only the part beyond 1 keeps the digits of a
  // result near 0.
  if (Real u = x - 1; magnitude(u) < kNearZero) return log_of_1_plus(u * polynomial(kGammaG1, u));
  if (Real u = x - 2; magnitude(u) < kNearZero)
    return log_of_1_plus(u * (1 + (1 + u) * polynomial(kGammaG1, u)));

  // By gamma(x + 1) = x * gamma(x), the argument moves into [3, 4): 1.5 becomes 3.5 with divisor
  // 1.5 * 2.5, and 5.5 becomes 3.5 with factor 4.5 * 3.5.
  Real divisor = 1, factor = 1;
  while (x < 3) divisor *= x++;
  while (x >= 4) factor *= --x;
  return log(factor * polynomial(kGammaG2, x - 3) / divisor);
}

}  // namespace kernel
