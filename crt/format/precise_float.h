// The working precision of the conversions between binary and decimal.
//
// Neither direction handles more than 21 decimal digits or 64 bits, so 192 bits leave about a hundred to
// spare. Every step truncates: a value scaled by a power of ten falls short by less than 2^-188 of itself
// and never exceeds the truth. Adding a little more than that restores whatever should have been exact,
// which is how a tie is told from a near miss.
#pragma once

// A fraction in [1/2, 1), least significant limb first, times 2^exponent.
template <size_t N>
struct LimbFloat {
  uint32_t limbs[N];
  int exponent;
};

constexpr size_t kLimbs = 6;
using PreciseFloat = LimbFloat<kLimbs>;

// Quickest when `a` is the one with few significant limbs.
template <size_t N>
constexpr LimbFloat<N> operator*(const LimbFloat<N>& a, const LimbFloat<N>& b) {
  // `result` is a window on the sum of the rows so far, and `below` the limb that last left it.
  LimbFloat<N> result = {{}, a.exponent + b.exponent};
  uint32_t below = 0;
  size_t row = 0;
  while (a.limbs[row] == 0) ++row;
  for (; row < N; ++row) {
    uint64_t sum = uint64_t{a.limbs[row]} * b.limbs[0] + result.limbs[0];
    below = sum;
#pragma GCC unroll 8
    for (size_t i = 1; i < N; ++i) {
      sum = uint64_t{a.limbs[row]} * b.limbs[i] + result.limbs[i] + (sum >> 32);
      result.limbs[i - 1] = sum;
    }
    result.limbs[N - 1] = sum >> 32;
  }
  if (result.limbs[N - 1] >> 31) return result;
#pragma GCC unroll 8
  for (size_t i = N - 1; i > 0; --i) result.limbs[i] = result.limbs[i] << 1 | result.limbs[i - 1] >> 31;
  result.limbs[0] = result.limbs[0] << 1 | below >> 31;
  --result.exponent;
  return result;
}

// Beyond this, any 21 digits are out of the range of every type.
constexpr int kLargestPowerOfTen = 4992;

// 10^n, where the magnitude of n is at most kLargestPowerOfTen.
PreciseFloat power_of_ten(int n);
