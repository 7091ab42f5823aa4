// Decimal to binary: one multiplication by a power of ten, and one rounding.
#include "format/decimal_number.h"

#include "format/precise_float.h"
#include "math/x87.h"

namespace {

// significand * 2^(exponent - 63), and what lies below as a fraction of its last place. The lowest bit of
// `below` stands for everything further down.
struct Unrounded {
  uint64_t significand, below;
  int exponent;

  void drop_bits(int count) {
    below = count > 64 ? 1 : significand << (64 - count) | (below != 0);
    significand = count >= 64 ? 0 : significand >> count;
  }

  bool nearest_is_above() const { return below > kTopBit || (below == kTopBit && significand & 1); }
};

uint64_t join(uint32_t high, uint32_t low) { return uint64_t{high} << 32 | low; }

PreciseFloat kept_digits(const DecimalNumber& number) {
  unsigned factor = 1;
  for (int i = DecimalNumber::kHeadDigits; i < number.kept; ++i) factor *= 10;
  uint64_t low = uint64_t{uint32_t(number.head)} * factor + number.tail;
  uint64_t high = (number.head >> 32) * factor + (low >> 32);
  uint32_t top = high >> 32, middle = high, bottom = low;

  PreciseFloat value = {{}, 3 * 32};
  for (; top == 0; value.exponent -= 32) {
    top = middle;
    middle = bottom;
    bottom = 0;
  }
  unsigned shift = __builtin_clz(top) % 32;
  value.limbs[kLimbs - 1] = join(top, middle) << shift >> 32;
  value.limbs[kLimbs - 2] = join(middle, bottom) << shift >> 32;
  value.limbs[kLimbs - 3] = bottom << shift;
  value.exponent -= shift;
  return value;
}

// The digits are not all zeros.
Unrounded magnitude(const DecimalNumber& number) {
  int64_t exponent = number.negative_exponent ? -number.exponent : number.exponent;
  if (number.exponent < DecimalNumber::kHugeExponent) exponent += number.scale;
  exponent = max<int64_t>(-kLargestPowerOfTen, min<int64_t>(exponent, kLargestPowerOfTen));
  PreciseFloat value = kept_digits(number) * power_of_ten(exponent);

  // Make up for what the scaling lost, then disregard the bits that this leaves in doubt.
  constexpr uint32_t kMakeUp = 32;
  uint32_t(&limbs)[kLimbs] = value.limbs;
  bool carry = __builtin_add_overflow(limbs[0], kMakeUp, &limbs[0]);
  for (size_t i = 1; carry && i < kLimbs; ++i) carry = ++limbs[i] == 0;
  if (carry) return {kTopBit, 0, value.exponent};
  static_assert(kLimbs == 6);
  return {join(limbs[5], limbs[4]), join(limbs[3], limbs[2]) | (limbs[1] || limbs[0] > kMakeUp),
          value.exponent - 1};
}

// For the formats whose leading bit is implied.
template <class Bits, int kPrecision, int kBias>
bool encode(const DecimalNumber& number, void* result) {
  constexpr Bits kSmallestNormal = Bits{1} << (kPrecision - 1), kInfinity = (2 * kBias + 1) * kSmallestNormal;
  Bits& bits = *static_cast<Bits*>(result);
  Bits sign = Bits{number.negative} << (8 * sizeof(Bits) - 1);
  if (number.kind != BinaryFloat::kNumber) {
    bits = sign | kInfinity | (number.kind == BinaryFloat::kNotANumber ? kSmallestNormal / 2 : 0);
    return true;
  }
  bits = 0;
  if (number.kept == 0) return true;

  Unrounded value = magnitude(number);
  int field = min(value.exponent + kBias, 2 * kBias + 1);
  unsigned mode = read_control_word() & MCW_RC;
  bool away = mode == (number.negative ? RC_DOWN : RC_UP);
  auto rounds_up = [&](const Unrounded& kept) {
    return mode == RC_NEAR ? kept.nearest_is_above() : away && kept.below;
  };
  // As the x87 judges it, a result is tiny when it stays below the smallest normal even rounded to the full
  // precision with an exponent that has no lower bound: one that only the coarser step of the denormals
  // carries up to the smallest normal is tiny as well.
  auto reaches_normal = [&] {
    Unrounded full = value;
    full.drop_bits(64 - kPrecision);
    return (full.significand + rounds_up(full)) >> kPrecision != 0;
  };
  bool tiny = field < 0 || (field == 0 && !reaches_normal());
  value.drop_bits(64 - kPrecision + max(1 - field, 0));
  // The leading bit, and any carry, add to the exponent.
  Bits rounded = (max(field, 1) - 1) * kSmallestNormal + value.significand + rounds_up(value);
  bits = sign | min<Bits>(rounded, mode == RC_NEAR || away ? kInfinity : kInfinity - 1);
  return rounded < kInfinity && !(tiny && value.below);
}

}  // namespace

bool __digits_to_ld(const DecimalNumber& number, float* result) {
  return encode<uint32_t, FLT_MANT_DIG, FLT_MAX_EXP - 1>(number, result);
}

bool __digits_to_ld(const DecimalNumber& number, double* result) {
  return encode<uint64_t, DBL_MANT_DIG, DBL_MAX_EXP - 1>(number, result);
}

bool __digits_to_ld(const DecimalNumber& number, long double* result) {
  auto store = [&](bool negative, int field, uint64_t significand) {
    *reinterpret_cast<ExtendedBits*>(result) = {significand,
                                                uint16_t(negative * ExtendedBits::kSign | field)};
  };
  if (number.kind != BinaryFloat::kNumber) {
    bool infinite = number.kind == BinaryFloat::kInfinity;
    store(number.negative, ExtendedBits::kSpecial, infinite ? kTopBit : kTopBit | kTopBit >> 1);
    return true;
  }
  if (number.kept == 0) {
    store(false, 0, 0);
    return true;
  }

  Unrounded value = magnitude(number);
  if (value.nearest_is_above() && ++value.significand == 0) value = {kTopBit, 0, value.exponent + 1};
  int field = value.exponent + ExtendedBits::kBias;
  if (field >= ExtendedBits::kSpecial)
    store(number.negative, ExtendedBits::kSpecial, kTopBit);
  else if (field <= 0)
    store(number.negative, 0, 0);
  else
    store(number.negative, field, value.significand);
  return field > 0 && field < ExtendedBits::kSpecial;
}
