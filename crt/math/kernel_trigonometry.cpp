// The x87 reduces an angle with a pi of 66 bits, which leaves an error of about |x| / 2^69. Its answer stands
// where that is too small to matter; otherwise the angle is reduced here.
#include "math/coefficients.h"
#include "math/kernels.h"

namespace kernel {
namespace {

constexpr Real kLargestAngle = 0x1p63L;

// Two numbers of 32 bits each, so that their products are exact.
struct Halves {
  constexpr explicit Halves(Real x) : high(x * kSplitter - (x * kSplitter - x)), low(x - high) {}

  static constexpr Real kSplitter = 0x1p32L + 1;
  Real high, low;
};

// The remainder by kHalfPi is exact. It lacks q times that constant's excess over pi/2. The quadrant comes
// from the remainder by a whole turn, since an emulator may not deliver the instruction's quotient bits.
Angle reduce_long(Real x, Real q) {
  Real turn = x87::remainder(x, 4 * kHalfPi);
  int quadrant = x87::round_to_int(turn / kHalfPi);
  Real remainder = turn - (quadrant / 2) * (2 * kHalfPi) - (quadrant % 2) * kHalfPi;
  constexpr Halves excess(kHalfPiExcess[0]);
  Halves times(q);
  Real product = q * kHalfPiExcess[0];
  Real lost = times.high * excess.high - product + times.high * excess.low + times.low * excess.high +
              times.low * excess.low;
  return {remainder + product + (lost + q * kHalfPiExcess[1]), quadrant};
}

Real tangent_of(const Angle& angle) {
  Real tangent = x87::tangent(angle.rest);
  return angle.quadrant & 1 ? -1 / tangent : tangent;
}

template <auto of_angle>
Outcome of_reduced(Real x) {
  if (!is_finite(x)) return kInvalid;
  if (magnitude(x) >= kLargestAngle) return kTotalLoss;
  return of_angle(reduce(x));
}

}  // namespace

Angle reduce(Real x) {
  Real q = x87::round(x / kHalfPi);
  if (magnitude(x) >= 0x1p31L) return reduce_long(x, q);
  for (Real piece : kHalfPiPieces) x -= q * piece;
  return {x, x87::round_to_int(q)};
}

Real sine_of(const Angle& angle) {
  Real result = angle.quadrant & 1 ? x87::cosine(angle.rest) : x87::sine(angle.rest);
  return angle.quadrant & 2 ? -result : result;
}

Outcome sin_reduced(Real x) { return of_reduced<sine_of>(x); }
Outcome cos_reduced(Real x) { return of_reduced<cosine_of>(x); }
Outcome tan_reduced(Real x) { return of_reduced<tangent_of>(x); }

}  // namespace kernel
