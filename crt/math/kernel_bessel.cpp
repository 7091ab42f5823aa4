// Bessel functions. Orders 0 and 1 come from Chebyshev series, and the others from recurrences over the
// order, which start from an asymptotic expansion where they would otherwise be long.
#include "math/coefficients.h"
#include "math/kernels.h"

namespace kernel {
namespace {

constexpr Real kTwoOverPi = 1 / kHalfPi;
constexpr Real kNear = 4;                       // up to here the series are of the functions themselves
constexpr Real kTiny = 2.1073424255447014e-08;  // its square is lost beside 1
constexpr Real kLongRecurrence = 16384;

enum Kind { kFirst, kSecond };

// Clenshaw's recurrence, in double like the series. Only a store makes the compiler round.
template <unsigned N>
Real __cheb_eval(Real t, const double (&series)[N]) {
  volatile double b0 = 0;
  Real b1 = 0, b2 = 0;
  for (unsigned k = N; k--;) {
    b2 = b1;
    b1 = b0;
    b0 = 2 * t * b1 - b2 + series[k];
  }
  return (b0 - b2) / 2;
}

Real near_variable(Real x) { return magnitude(x) > kTiny ? x * x / 8 - 1 : -1; }

// x - (2 order + 1) pi/4 + lead. The lead joins after the reduction, or a large x would swallow it.
Angle phase(unsigned order, Real x, Real lead) {
  Angle whole = reduce(x), sum = reduce(whole.rest + (lead - kHalfPi / 2));
  return {sum.rest, whole.quadrant % 4 + sum.quadrant - int(order % 4)};
}

// Orders 0 and 1 beyond kNear.
Real far(Kind kind, unsigned order, Real x) {
  Real t = 32 / (x * x) - 1;
  Real amplitude = __cheb_eval(t, order ? kAmplitude1Series : kAmplitude0Series) + 0.75L;
  Angle angle = phase(order, x, __cheb_eval(t, order ? kPhase1Series : kPhase0Series) / x);
  return amplitude / x87::square_root(x) * (kind == kFirst ? cosine_of(angle) : sine_of(angle));
}

// Debye's expansion, to four terms: good to 1e-16 for a large x and an order up to last_debye_order(x).
Real debye(Kind kind, unsigned order, Real x) {
  Real n = order, s = x87::square_root((x - n) * (x + n)), w = n * n / (s * s);
  Real even = 1 - (81 + w * (462 + w * 385)) / (1152 * s * s);
  Real odd =
      (3 + 5 * w) / (24 * s) - (30375 + w * (369603 + w * (765765 + w * 425425))) / (414720 * s * s * s);
  Angle angle = phase(order, x, n * x87::arctangent(n, s) - n * n / (x + s));
  if (kind == kSecond) --angle.quadrant;
  return x87::square_root(kTwoOverPi / s) * (even * cosine_of(angle) + odd * sine_of(angle));
}

Real last_debye_order(Real x) { return x - 300 * exp2(x87::times_log2(1.0L / 3, x)); }

struct Neighbours {
  Real before, at;  // orders n - 1 and n
};

// The upward recurrence, which is stable for the second kind, and for the first while n is below x. Beyond x
// the second kind grows so fast that it soon ends the loop: fewer than a million steps are ever taken.
Neighbours climb(Kind kind, unsigned n, Real x) {
  constexpr Real kBeyondDouble = 0x1p1100L;
  unsigned k = 1;
  Neighbours z;
  if (x > kLongRecurrence) {
    Real last = last_debye_order(x);
    k = n <= last ? n : unsigned(last);
    z = {debye(kind, k - 1, x), debye(kind, k, x)};
  } else {
    z = kind == kFirst ? Neighbours{j0(x), j1(x)} : Neighbours{y0(x), y1(x)};
  }
  for (; k < n && z.at > -kBeyondDouble; ++k) z = {z.at, 2 * Real(k) / x * z.at - z.before};
  return z;
}

// J(n) / J(n - 1) for an n above a: its continued fraction, by Lentz's method. No denominator comes near 0.
Real ratio_at(Real n, Real a) {
  Real inverse = 2 * n / a, c = inverse, d = 0, change;
  do {
    Real b = 2 * ++n / a;
    d = 1 / (b - d);
    c = b - 1 / c;
    change = c * d;
    inverse *= change;
  } while (magnitude(change - 1) >= 1e-16L);
  return 1 / inverse;
}

// The downward recurrence of the ratios, whose product leads from order 1 to order n.
Real descend(unsigned n, Real a) {
  constexpr Real kNoFraction = 5e-9L, kInPlaceOfZero = 0.2L * 1e-16L;
  unsigned top = x87::round_to_int(1.5L * a + 0.5L);
  if (top < n + 2) top = n + 2;
  Real ratio = a <= kNoFraction ? a / (2 * top) : ratio_at(top + 1, a), product = 1;
  for (int k = top; k >= 1; --k) {
    Real divisor = 2 * k - a * ratio;
    ratio = a / (divisor != 0 ? divisor : 2 * k * kInPlaceOfZero);
    if (k >= 2 && unsigned(k) <= n) product *= ratio;
  }
  // Of J0 and J1, the larger is further from a zero.
  return product * (magnitude(ratio) < 1 ? ratio * j0(a) : j1(a));
}

Real jn_of_positive(unsigned n, Real a) {
  if (n <= kLongRecurrence && a <= kLongRecurrence) return descend(n, a);
  if (n <= a) return climb(kFirst, n, a).at;
  // The Wronskian:  J(n) Y(n - 1) - J(n - 1) Y(n) = 2 / (pi a).
  Neighbours y = climb(kSecond, n, a);
  return kTwoOverPi / a / (y.before - y.at / ratio_at(n, a));
}

}  // namespace

Real j0(Real x) {
  Real a = magnitude(x);
  if (a > kNear) return far(kFirst, 0, a);
  return a <= kTiny ? 1 : __cheb_eval(near_variable(x), kJ0Series);
}

Real j1(Real x) {
  Real a = magnitude(x);
  if (a > kNear) return with_sign(1, x) * far(kFirst, 1, a);
  if (a <= 2 * __DBL_MIN__) return with_sign(0, x);
  return a <= kTiny ? x / 2 : x * (__cheb_eval(near_variable(x), kJ1Series) + 0.25L);
}

Real y0(Real x) {
  if (x >= kNear) return far(kSecond, 0, x);
  return kTwoOverPi * log(x / 2) * j0(x) + 0.375L + __cheb_eval(near_variable(x), kY0Series);
}

Real y1(Real x) {
  if (x > kNear) return far(kSecond, 1, x);
  return kTwoOverPi * log(x / 2) * j1(x) + (__cheb_eval(near_variable(x), kY1Series) + 0.5L) / x;
}

Real jn(unsigned n, Real x) {
  Real result = jn_of_positive(n, magnitude(x));
  return x < 0 && n % 2 ? -result : result;
}

Real yn(unsigned n, Real x) { return climb(kSecond, n, x).at; }

}  // namespace kernel
