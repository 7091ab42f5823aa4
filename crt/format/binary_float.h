// Floating values taken apart. The conversions work on these with integer instructions alone, so they
// neither depend on the x87's precision control nor raise its exceptions.
#pragma once

#include <float.h>

// An 80-bit value as it lies in memory.
struct [[gnu::packed]] ExtendedBits {
  static constexpr int kBias = 16383, kSpecial = 0x7FFF, kSign = 0x8000;

  uint64_t significand;
  uint16_t sign_and_exponent;
};

constexpr uint64_t kTopBit = uint64_t{1} << 63;

struct BinaryFloat {
  enum Class : uint8_t { kZero, kNumber, kInfinity, kNotANumber };

  // A kNumber is significand * 2^(exponent - 63), with the top bit set even where the source was denormal.
  uint64_t significand;
  int exponent;
  int precision;  // the bits of the type that it came from
  bool negative;
  Class kind;

  bool is_finite() const { return kind <= kNumber; }
};

inline BinaryFloat normalized(BinaryFloat x) {
  if (x.significand == 0) {
    x.kind = BinaryFloat::kZero;
  } else if (!(x.significand & kTopBit)) {
    int shift = __builtin_clzll(x.significand);
    x.significand <<= shift;
    x.exponent -= shift;
  }
  return x;
}

// From the bits of a double.
inline BinaryFloat unpack(uint64_t bits) {
  constexpr int kBias = DBL_MAX_EXP - 1, kSpecial = 2 * kBias + 1;
  int field = bits >> (DBL_MANT_DIG - 1) & kSpecial;
  uint64_t fraction = bits << (64 - DBL_MANT_DIG) & ~kTopBit;
  BinaryFloat x = {fraction | (field ? kTopBit : 0), max(field, 1) - kBias, DBL_MANT_DIG, bits >= kTopBit,
                   BinaryFloat::kNumber};
  if (field == kSpecial) x.kind = fraction ? BinaryFloat::kNotANumber : BinaryFloat::kInfinity;
  return normalized(x);
}

// The encodings that the x87 does not support count as not-a-number.
inline BinaryFloat unpack(ExtendedBits bits) {
  int field = bits.sign_and_exponent & ExtendedBits::kSpecial;
  BinaryFloat x = normalized({bits.significand, max(field, 1) - ExtendedBits::kBias, LDBL_MANT_DIG,
                              bits.sign_and_exponent >= ExtendedBits::kSign, BinaryFloat::kNumber});
  if (field == ExtendedBits::kSpecial)
    x.kind = bits.significand == kTopBit ? BinaryFloat::kInfinity : BinaryFloat::kNotANumber;
  else if (field && !(bits.significand & kTopBit))
    x.kind = BinaryFloat::kNotANumber;
  return x;
}
