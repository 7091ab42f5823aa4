// Binary to decimal. The value is scaled into [1, 10), and each multiplication by ten then lifts one digit
// out of the fraction.
#include "format/float_digits.h"

#include "format/decimal_digits.h"
#include "format/precise_float.h"
#include "format/strings.h"

namespace {

// One limb before the point and kLimbs after it. Arithmetic wraps.
class Fixed {
 public:
  static constexpr Fixed power_of_two(int exponent) {
    Fixed result;
    result.limbs_[kLimbs + (exponent >> 5)] = 1u << (exponent & 31);
    return result;
  }

  constexpr Fixed() = default;

  // The value is below 2^31.
  explicit Fixed(const PreciseFloat& value) {
    unsigned shift = 32 - value.exponent;
    if (shift < 32) {
      // At least 1, as a scaled value nearly always is: each limb is made of two neighbours.
#pragma GCC unroll 8
      for (size_t i = 0; i <= kLimbs; ++i)
        limbs_[i] = (uint64_t{i < kLimbs ? value.limbs[i] : 0} << 32 | (i ? value.limbs[i - 1] : 0)) >> shift;
      return;
    }
    auto limb = [&](size_t i) { return i - 1 < kLimbs ? value.limbs[i - 1] : 0; };
#pragma GCC unroll 8
    for (size_t i = 0; i <= kLimbs; ++i)
      limbs_[i] = (uint64_t{limb(i + shift / 32 + 1)} << 32 | limb(i + shift / 32)) >> shift % 32;
  }

  unsigned whole() const { return limbs_[kLimbs]; }

  unsigned take_whole() {
    unsigned result = whole();
    limbs_[kLimbs] = 0;
    return result;
  }

  // Exact while the product stays below 2^32.
  [[gnu::always_inline]] void multiply(uint32_t factor) {
    uint64_t carry = 0;
#pragma GCC unroll 8
    for (uint32_t& limb : limbs_) limb = carry = limb * uint64_t{factor} + (carry >> 32);
  }

  void times_ten() { multiply(10); }

  // Adds to or takes from the lowest limb; a carry or a borrow runs up as far as it goes.
  [[gnu::always_inline]] Fixed plus_lowest(uint32_t amount) const {
    Fixed sum = *this;
    bool carry = __builtin_add_overflow(sum.limbs_[0], amount, &sum.limbs_[0]);
    for (size_t i = 1; carry && i <= kLimbs; ++i) carry = ++sum.limbs_[i] == 0;
    return sum;
  }

  [[gnu::always_inline]] Fixed minus_lowest(uint32_t amount) const {
    Fixed difference = *this;
    bool borrow = __builtin_sub_overflow(difference.limbs_[0], amount, &difference.limbs_[0]);
    for (size_t i = 1; borrow && i <= kLimbs; ++i) borrow = difference.limbs_[i]-- == 0;
    return difference;
  }

  // Whether the sum of two fractions is 1 or more. It is when `other` exceeds the complement of this one,
  // which is 1 less this and less the last place; the highest limb that differs decides.
  bool sum_reaches_one(const Fixed& other) const {
    size_t i = kLimbs - 1;
    while (i && other.limbs_[i] == ~limbs_[i]) --i;
    return other.limbs_[i] > ~limbs_[i];
  }

  // Whether this fraction is further from 0 and from 1 than `other` times `factor`, as a bound on the
  // product shows without working it out. False where the bound does not settle it.
  bool clear_of(const Fixed& other, uint32_t factor) const {
    uint64_t bound = (uint64_t{other.limbs_[kLimbs - 1]} + 1) * factor;
    uint32_t top = limbs_[kLimbs - 1];
    return other.whole() == 0 && bound <= min(top, ~top);
  }

  bool operator<(const Fixed& other) const {
    size_t i = kLimbs;
    while (i && limbs_[i] == other.limbs_[i]) --i;
    return limbs_[i] < other.limbs_[i];
  }

  // Whether it exceeds half of `unit`, or is that half and `odd`. The lower limbs hold only the error.
  bool rounds_up(unsigned unit, bool odd) const {
    uint64_t top = uint64_t{whole()} << 32 | limbs_[kLimbs - 1], half = uint64_t{unit} << 31;
    return top > half || (top == half && (odd || limbs_[kLimbs - 2] || limbs_[kLimbs - 3]));
  }

 private:
  uint32_t limbs_[kLimbs + 1] = {};
};

// In units of the lowest limb, 2^-192: the first outweighs what scaling loses; the second, 2^-176, outweighs
// ten times the first.
constexpr uint32_t kMakeUp = 1u << 8, kMargin = 1u << 16;

// floor(n * log10(2)), for the exponent of any value.
int floor_log10_of_two_to(int n) { return n * int64_t{1292913986} >> 32; }

// A number other than zero, as rest * 10^(exponent - 1) with `rest` in [1, 10).
struct Scaled {
  explicit Scaled(const BinaryFloat& x)
      : exponent(floor_log10_of_two_to(x.exponent) + 2), power(power_of_ten(1 - exponent)) {
    PreciseFloat value = {{}, x.exponent + 1};
    value.limbs[kLimbs - 1] = x.significand >> 32;
    value.limbs[kLimbs - 2] = x.significand;
    rest = Fixed(value * power).plus_lowest(kMakeUp);
    overshot = rest.whole() == 0;
    if (overshot) {
      rest.times_ten();
      --exponent;
    }
  }

  // How far the digits may stay from `rest`: half a unit in the last place that it would have in the type of
  // x, but never so far that they would read back as a neighbour of x.
  Fixed tolerance(const BinaryFloat& x) const {
    Fixed own = Fixed::power_of_two(31 - __builtin_clz(rest.whole()) - x.precision).plus_lowest(kMargin);
    PreciseFloat half_gap = power;
    half_gap.exponent += x.exponent - x.precision - (x.significand == kTopBit);
    Fixed safe(half_gap);
    if (overshot) safe.times_ten();
    // Exactly half way reads back as whichever is even.
    bool odd = x.significand >> (64 - x.precision) & 1;
    return min(own, odd ? safe.minus_lowest(kMargin) : safe.plus_lowest(kMargin));
  }

  int exponent;
  PreciseFloat power;
  Fixed rest;
  bool overshot;  // `power` is a tenth of what it took
};

// The most digits that one multiplication lifts out of the fraction, and the power of ten that does it.
constexpr int kDigitsAtOnce = 9;
constexpr uint32_t kPowersOfTen[kDigitsAtOnce + 1] = {1,      10,      100,      1000,      10000,
                                                      100000, 1000000, 10000000, 100000000, 1000000000};

// Writes at least one digit and at most `count`. Gives how many, and leaves the fraction in `scaled.rest`.
int generate(const BinaryFloat& x, Scaled& scaled, int count, char* buffer) {
  Fixed& rest = scaled.rest;
  // Up to the digits that a type always keeps, stopping early would not change the result, so they come
  // several at a time.
  if (count <= (x.precision == DBL_MANT_DIG ? DBL_DIG : LDBL_DIG)) {
    buffer[0] = '0' + rest.take_whole();
    for (int length = 1, step; length < count; length += step) {
      step = min(count - length, kDigitsAtOnce);
      rest.multiply(kPowersOfTen[step]);
      put_digits(rest.take_whole(), step, buffer + length);
    }
    return count;
  }
  // The tolerance grows tenfold with each digit, but is worked out only where it may decide: until then it
  // has yet to be multiplied by 10^pending.
  Fixed tolerance = scaled.tolerance(x);
  buffer[0] = '0' + rest.take_whole();
  for (int length = 1, pending = 0; length < count; ++length) {
    if (!rest.clear_of(tolerance, kPowersOfTen[pending])) {
      tolerance.multiply(kPowersOfTen[pending]);
      pending = 0;
      if (!(tolerance < rest) || rest.sum_reaches_one(tolerance)) return length;
    }
    if (++pending == kDigitsAtOnce) {
      tolerance.multiply(kPowersOfTen[pending]);
      pending = 0;
    }
    rest.times_ten();
    buffer[length] = '0' + rest.take_whole();
  }
  return count;
}

// Gives false when the carry runs out of the digits, which are then all zeros.
bool increment(char* digits, int length) {
  while (length && digits[length - 1] == '9') digits[--length] = '0';
  if (length) ++digits[length - 1];
  return length;
}

}  // namespace

DecimalDigits __ld_to_digits(const BinaryFloat& x, int ndigits, int fixed, char* buffer) {
  int exponent = 0, written = 0;
  auto wanted = [&] {
    return fixed ? int(min<int64_t>(max(exponent + int64_t{ndigits}, int64_t{-1}), fixed)) : ndigits;
  };
  if (x.kind != BinaryFloat::kZero) {
    Scaled scaled(x);
    exponent = scaled.exponent;
    bool new_digit = false;
    if (int count = wanted(); count > 0) {
      written = generate(x, scaled, count, buffer);
      new_digit = scaled.rest.rounds_up(1, buffer[written - 1] & 1) && !increment(buffer, written);
    } else if (count == 0) {
      new_digit = scaled.rest.rounds_up(10, false);
    }
    if (new_digit) {
      buffer[0] = '1';
      written = 1;
      ++exponent;
    }
  }
  int length = max(wanted(), 0);
  if (length > written) fill_bytes(buffer + written, '0', length - written);
  buffer[length] = '\0';
  return {buffer, length, exponent};
}

size_t __fmt_exponent(char* buffer, int exponent, char letter) {
  unsigned magnitude = exponent < 0 ? -exponent : exponent;
  size_t length = 4 + (magnitude >= 100) + (magnitude >= 1000);
  buffer[0] = letter;
  buffer[1] = exponent < 0 ? '-' : '+';
  for (size_t i = length; i > 2; magnitude /= 10) buffer[--i] = '0' + magnitude % 10;
  return length;
}
