// Powers of ten, as the product of an entry from each of two tables that the compiler works out.
#include "format/precise_float.h"

namespace {

// Two more limbs absorb what the repeated multiplication loses.
constexpr size_t kSpareLimbs = 2;
using Working = LimbFloat<kLimbs + kSpareLimbs>;

constexpr Working with_limbs(uint32_t top, uint32_t others, int exponent) {
  Working result = {{}, exponent};
  for (uint32_t& limb : result.limbs) limb = others;
  result.limbs[count_of(result.limbs) - 1] = top;
  return result;
}

constexpr Working kOne = with_limbs(0x80000000, 0, 1), kTen = with_limbs(0xA0000000, 0, 4),
                  kTenth = with_limbs(0xCCCCCCCC, 0xCCCCCCCC, -3);

// 10^(kStep * i) for i from -kReach to kReach.
template <int kStep, int kReach>
class Powers {
 public:
  consteval Powers() {
    fill(kTen, 1);
    fill(kTenth, -1);
  }

  const PreciseFloat& operator[](int i) const { return entries_[kReach + i]; }

 private:
  consteval void fill(const Working& base, int direction) {
    Working step = kOne, power = kOne;
    for (int i = 0; i < kStep; ++i) step = step * base;
    for (int i = 0; i <= kReach; ++i, power = power * step) {
      PreciseFloat& entry = entries_[kReach + direction * i];
      for (size_t limb = 0; limb < kLimbs; ++limb) entry.limbs[limb] = power.limbs[kSpareLimbs + limb];
      entry.exponent = power.exponent;
    }
  }

  PreciseFloat entries_[2 * kReach + 1] = {};
};

constexpr int kLargeStep = 64;
constexpr Powers<1, kLargeStep - 1> kSmall;
constexpr Powers<kLargeStep, kLargestPowerOfTen / kLargeStep> kLarge;

}  // namespace

PreciseFloat power_of_ten(int n) {
  if (n / kLargeStep == 0) return kSmall[n];
  return kSmall[n % kLargeStep] * kLarge[n / kLargeStep];
}
