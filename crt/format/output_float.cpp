/*
 * Turns an unpacked floating-point number into the text of the e, f and g conversions.
 * choose_layout has the decimal digits generated into its caller's buffer and settles where the
 * point goes, how many places follow and whether there is an exponent. __fmt_float works out the
 * pieces from that and hands their total length to __fmt_pad_out before any is written, so its
 * lambda must write exactly as much as was counted.
 */
#include "format/output_float.h"

#include "format/field.h"
#include "format/float_digits.h"

namespace {

constexpr int kDefaultPrecision = 6;
// Beyond these, zeros stand for digits.
constexpr int kMostPrecision = 22, kMostFixedDigits = 23;
// The last exponent, counted for 0.d1d2..., that g writes without one.
constexpr int kSmallestPlainExponent = -3;

struct Layout {
  DecimalDigits number;
  int point;      // the digits before the point; below 1, minus the zeros between the point and the digits
  size_t places;  // after the point
  bool has_exponent;
};

Layout choose_layout(const BinaryFloat& x, const FormatSpec& spec, char* buffer) {
  int precision = spec.precision < 0 ? kDefaultPrecision : spec.precision;
  switch (ascii_lower(spec.conversion)) {
    case 'e':
      // The digit before the point is not part of the precision, hence the one more.
      return {__ld_to_digits(x, min(precision, kMostPrecision - 1) + 1, 0, buffer), 1, size_t(precision),
              true};
    case 'f': {
      DecimalDigits number = __ld_to_digits(x, min(precision, kMostPrecision), kMostFixedDigits, buffer);
      return {number, number.exponent, size_t(precision), false};
    }
  }
  precision = max(precision, 1);
  DecimalDigits number = __ld_to_digits(x, min(precision, kMostPrecision), 0, buffer);
  // 0.0001 is 0.1 with exponent -3 and stays plain; 0.00001 has -4 and gets an exponent.
  bool has_exponent = number.exponent > precision || number.exponent < kSmallestPlainExponent;
  int point = has_exponent ? 1 : number.exponent;
  // The alternate form keeps trailing zeros. A negative point adds places: 0.0001 with precision 6
  // has nine, 0.000100000.
  if (spec.flags & kAlternate) return {number, point, size_t(precision) - point, has_exponent};
  while (number.length && number.digits[number.length - 1] == '0') --number.length;
  return {number, point, size_t(max(number.length - point, 0)), has_exponent};
}

}  // namespace

template <class Char>
void __fmt_float(const BinaryFloat& x, Sink<Char>& sink, FormatSpec spec, Treatment treatment) {
  bool upper = spec.conversion < 'a';
  Prefix sign = sign_prefix(spec, x.negative);
  if (!x.is_finite()) {
    // Without the IEEE treatment only the padding remains, without even a sign.
    const char* word = treatment == kIeee ? special_text(x, upper) : "";
    size_t length = strlen(word);
    spec.flags &= ~kZeroPad;
    return __fmt_pad_out(sink, spec, length ? sign : Prefix{}, length, [&] { sink.put(word, length); });
  }

  char buffer[kMostFixedDigits + 1], exponent[kLongestExponent];
  auto [number, point, places, has_exponent] = choose_layout(x, spec, buffer);
  // The text has one digit before the point, so its power is one less than that of 0.d1d2.
  int power = x.kind == BinaryFloat::kZero ? 0 : number.exponent - 1;
  size_t exponent_length = has_exponent ? __fmt_exponent(exponent, power, upper ? 'E' : 'e') : 0;

  size_t before = min(max(point, 0), number.length);
  // Zeros fill up to the point, or give the single 0 of a number below 1.
  WholeDigits<Char> whole(number.digits, before, max(point, 1) - before, spec.flags & kGrouped);
  bool has_point = places || spec.flags & kAlternate;
  // For 0.05 the point is -1 and there are two places: one zero, then the digit 5.
  size_t leading_zeros = min<size_t>(max(-point, 0), places);
  size_t after = min(number.length - before, places - leading_zeros);

  __fmt_pad_out(sink, spec, sign, whole.length() + has_point + places + exponent_length, [&] {
    whole.write(sink);
    if (has_point) sink.put(decimal_point());
    sink.fill('0', leading_zeros);
    sink.put(number.digits + before, after);
    sink.fill('0', places - leading_zeros - after);
    sink.put(exponent, exponent_length);
  });
}

template void __fmt_float(const BinaryFloat&, Sink<char>&, FormatSpec, Treatment);
template void __fmt_float(const BinaryFloat&, Sink<wchar_t>&, FormatSpec, Treatment);
