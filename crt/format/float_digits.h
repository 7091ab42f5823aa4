// The decimal digits of a floating value.
#pragma once

#include "format/binary_float.h"

// Stands for 0.d1d2... * 10^exponent. The exponent of zero is 0.
struct DecimalDigits {
  const char* digits;
  int length;
  int exponent;
};

// The most digits that _ecvt and _fcvt give.
constexpr int kMostDigits = 342;

// Rounds the magnitude of a finite value to nearest, ties to even. With `fixed` 0 the result has `ndigits`
// digits. Otherwise it ends `ndigits` places after the point, but has at most `fixed` digits. Once the
// digits identify the value among those of its type, zeros follow. The text in `buffer` is terminated.
DecimalDigits __ld_to_digits(const BinaryFloat& x, int ndigits, int fixed, char* buffer);

// The letter, a sign and at least two digits, not terminated. Gives the length.
constexpr size_t kLongestExponent = sizeof "e+4932" - 1;
size_t __fmt_exponent(char* buffer, int exponent, char letter);

// For an infinity or a not-a-number.
inline const char* special_text(const BinaryFloat& x, bool upper = true) {
  if (x.kind == BinaryFloat::kInfinity) return upper ? "INFINITY" : "infinity";
  return upper ? "NAN" : "nan";
}
