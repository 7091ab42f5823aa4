// A floating value as it is read from text, and its conversion to binary.
#pragma once

#include "format/binary_float.h"
#include "format/characters.h"

struct DecimalNumber {
  // Later digits only scale the value.
  static constexpr int kKeptDigits = 21, kHeadDigits = 19;
  // From here on the exponent is out of range whatever follows.
  static constexpr int kHugeExponent = 0xCCCCCCB;

  [[gnu::always_inline]] void add_digit(unsigned digit, bool after_point) {
    scale -= after_point;
    if (kept < kHeadDigits) {
      // Until it may need more than 32 bits, the head is multiplied as a 32-bit number.
      head = kept < kSafeDecimalDigits ? uint32_t(head) * 10 + digit : head * 10 + digit;
      kept += head != 0;
    } else if (kept < kKeptDigits) {
      tail = tail * 10 + digit;
      ++kept;
    } else {
      ++scale;
    }
  }

  // As add_digit for each digit of the run at `text`, and gives its end. The head takes up to nine at a time.
  template <class Char>
  [[gnu::always_inline]] const Char* add_digits(const Char* text, bool after_point) {
    if (kept == 0)
      for (; *text == '0'; ++text) scale -= after_point;
    while (kept < kHeadDigits && is_digit(*text)) {
      int room = min(kHeadDigits - kept, kSafeDecimalDigits), taken = 0;
      uint32_t chunk = 0, power = 1;
      for (; taken < room && is_digit(*text); ++taken, ++text) {
        chunk = chunk * 10 + (*text - '0');
        power *= 10;
      }
      head = head * power + chunk;
      kept += taken;
      scale -= after_point ? taken : 0;
    }
    for (; is_digit(*text); ++text) add_digit(*text - '0', after_point);
    return text;
  }

  void add_exponent_digit(unsigned digit) {
    if (exponent < kHugeExponent) exponent = exponent * 10 + digit;
  }

  // The significant digits: as many as always fit 64 bits, and the rest.
  uint64_t head = 0;
  unsigned tail = 0;
  int kept = 0;
  int scale = 0;     // the power of ten that the last of them stands for
  int exponent = 0;  // the magnitude of the one that is written
  bool negative = false, negative_exponent = false;
  BinaryFloat::Class kind = BinaryFloat::kNumber;
};

// Each stores the correctly rounded value, and gives false for an overflow or an underflow. A long double is
// rounded to nearest and is never denormal; the others follow the x87's rounding mode. Digits that are all
// zeros give a positive zero.
bool __digits_to_ld(const DecimalNumber& number, long double* result);
bool __digits_to_ld(const DecimalNumber& number, double* result);
bool __digits_to_ld(const DecimalNumber& number, float* result);
