// Output of integers, addresses and floating values.
#include <float.h>
#include <stdio.h>
#include <string.h>

#include "stream/inserter.h"

namespace {

struct DigitPairs {
  constexpr DigitPairs() {
    for (int i = 0; i < 100; ++i) {
      tens[i] = '0' + i / 10;
      units[i] = '0' + i % 10;
    }
  }
  char tens[100], units[100];
};
constexpr DigitPairs kPairs;

// These two write backwards from `end`, and give where the digits start.
template <class Unsigned>
char* decimal_digits(Unsigned value, char* end) {
  do {
    unsigned pair = value % 100;
    value /= 100;
    *--end = kPairs.units[pair];
    *--end = kPairs.tens[pair];
  } while (value);
  return end + (*end == '0');
}

template <class Unsigned>
char* binary_digits(Unsigned value, int bits_each, bool uppercase, char* end) {
  const char* digits = uppercase ? "0123456789ABCDEF" : "0123456789abcdef";
  do *--end = digits[value & ((1 << bits_each) - 1)];
  while (value >>= bits_each);
  return end;
}

template <class Unsigned, class Integer>
ostream& insert_integer(ostream& stream, Integer value) {
  if (!stream.opfx()) {
    stream.width(0);
    return stream;
  }

  constexpr bool kSigned = Integer(-1) < Integer(0);
  long flags = stream.flags(), base = flags & ios::basefield;
  char text[3 * sizeof value];
  char *end = text + sizeof text, *digits;
  const char* prefix;
  int prefix_length;
  if (base == ios::oct || base == ios::hex) {
    digits = binary_digits<Unsigned>(value, base == ios::oct ? 3 : 4, flags & ios::uppercase, end);
    prefix = flags & ios::uppercase ? "0X" : "0x";
    prefix_length = !(flags & ios::showbase) ? 0 : base == ios::oct ? 1 : 2;
  } else {
    bool negative = value < Integer(0);
    digits = decimal_digits<Unsigned>(negative ? -Unsigned(value) : value, end);
    prefix = negative ? "-" : "+";
    prefix_length = negative || (kSigned && flags & ios::showpos);
  }
  _Inserter::report(stream, ostream_put_padded(stream, prefix, prefix_length, digits, end - digits)).osfx();
  return stream;
}

long padding_side(long flags) {
  if (flags & ios::right) return ios::right;
  if (flags & ios::internal) return ios::internal;
  return flags & ios::left ? ios::left : ios::right;
}

char conversion_letter(long flags) {
  switch (flags & (ios::floatfield | ios::uppercase)) {
    case ios::uppercase: return 'G';
    case ios::scientific: return 'e';
    case ios::scientific | ios::uppercase: return 'E';
    case ios::fixed:
    case ios::fixed | ios::uppercase: return 'f';
    default: return 'g';
  }
}

// What a floating text needs beside the digits of its precision: sign, leading digit, point, exponent and
// terminator; and in fixed form the other digits before the point.
constexpr int kFloatOverhead = 10, kFixedOverhead = kFloatOverhead + LDBL_MAX_10_EXP;

}  // namespace

int ostream_put_padded(ostream& stream, const char* prefix, int prefix_length, const char* digits,
                       int digits_length) {
  if (!stream.rdbuf()) return ios::badbit;
  streambuf& target = *stream.rdbuf();
  int pad = stream.width(0) - prefix_length - digits_length;
  long side = padding_side(stream.flags());
  auto pad_at = [&](long place) { return side != place || put_fill(target, stream.fill(), pad); };
  bool stored = pad_at(ios::right) && put_each(target, prefix, prefix_length) && pad_at(ios::internal) &&
                put_each(target, digits, digits_length) && pad_at(ios::left);
  return stored ? 0 : ios::badbit;
}

ostream& ostream::operator<<(int value) { return insert_integer<uint32_t>(*this, value); }
ostream& ostream::operator<<(long value) { return insert_integer<uint32_t, int>(*this, value); }
ostream& ostream::operator<<(long long value) { return insert_integer<uint64_t>(*this, value); }
ostream& ostream::operator<<(unsigned value) { return insert_integer<uint32_t>(*this, value); }
ostream& ostream::operator<<(unsigned long value) { return insert_integer<uint32_t, unsigned>(*this, value); }
ostream& ostream::operator<<(unsigned long long value) { return insert_integer<uint64_t>(*this, value); }

ostream& ostream::operator<<(const void* address) {
  long previous = setf(hex | showbase, basefield | showbase);
  *this << reinterpret_cast<long>(address);
  flags(previous);
  return *this;
}

ostream& ostream::operator<<(float value) { return *this << static_cast<long double>(value); }
ostream& ostream::operator<<(double value) { return *this << static_cast<long double>(value); }

ostream& ostream::operator<<(long double value) {
  int field = width(0);
  if (!opfx()) return *this;

  // An internal sign goes out ahead of the padding, and the rest is formatted without it.
  bool negative = __builtin_signbit(value), has_sign = negative || format_flags & showpos;
  bool sign_first = has_sign && format_flags & internal;
  if (sign_first) {
    put(negative ? '-' : '+');
    value = __builtin_fabsl(value);
    --field;
  }

  char format[sizeof "%#+.*Lg"] = "%", *end = format + 1;
  if (format_flags & showpoint) *end++ = '#';
  if (has_sign && !sign_first) *end++ = '+';
  strcpy(end, ".*L");
  end[strlen(".*L")] = conversion_letter(format_flags);

  constexpr int kDefaultDigits = 6;
  int digits = float_precision > 0 || (float_precision == 0 && format_flags & fixed) ? float_precision
                                                                                     : kDefaultDigits;
  size_t size = digits + (format_flags & fixed ? kFixedOverhead : kFloatOverhead);
  char small[256];
  Scratch large(size > sizeof small ? size : 0);
  char* text = size > sizeof small ? large.bytes : small;
  int length = text ? _sprintfieee(text, format, digits, value) : -1;
  if (length < 0) return _Inserter::report(*this, badbit);

  auto pad = [&] {
    for (int count = field - length; count > 0; --count) put(fill_char);
  };
  if (!(format_flags & left)) pad();
  *this << text;
  if (format_flags & left) pad();
  osfx();
  return *this;
}
