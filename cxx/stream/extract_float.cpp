// Input of floating values.
#include <math.h>
#include <qel/stream_data.h>
#include <stdlib.h>

#include "math/x87.h"
#include "stream/extractor.h"

namespace {

// A number of any length, kept as its leading digits and a power of ten. Its text has no point, so the
// conversion does not depend on the locale.
class Decimal {
 public:
  explicit Decimal(bool negative) { text_[0] = negative ? '-' : '+'; }

  bool has_digits() const { return has_digits_; }

  void add_digit(char digit, bool in_fraction) {
    has_digits_ = true;
    if (in_fraction) --exponent_;
    if (length_ == kMostDigits)
      ++exponent_;
    else if (length_ > 0 || digit != '0')
      text_[1 + length_++] = digit;
  }

  void scale(long long exponent) { exponent_ += exponent; }

  const char* text() {
    char* end = text_ + 1 + length_;
    if (length_ == 0) *end++ = '0';
    *end++ = 'e';
    _ltoa(max(-kOutOfRange, min(exponent_, kOutOfRange)), end, 10);
    return text_;
  }

 private:
  static constexpr int kMostDigits = 240;
  static constexpr long long kOutOfRange = 99999;

  char text_[256];
  int length_ = 0;
  long long exponent_ = 0;
  bool has_digits_ = false;
};

// Reads an optional sign and digits, starting with `c`, which is left at what follows them.
long long read_exponent(streambuf& source, int& c) {
  constexpr long long kEnough = 1LL << 48;
  bool negative = c == '-';
  if (negative || c == '+') c = source.snextc();
  long long value = 0;
  for (; is_locale_digit(c); c = source.snextc()) value = min(value * 10 + (c - '0'), kEnough);
  return negative ? -value : value;
}

// Whatever the program has unmasked, a number out of range must not trap.
template <class Float>
void convert(const char* text, Float& target) {
  unsigned control = read_control_word();
  write_control_word(control | MCW_EM);
  if constexpr (sizeof target > sizeof(double))
    target = _atold(text);
  else
    target = _atofieee(text);
  clear_exception_flags();
  write_control_word(control);
}

// The current character is word[position]; moves past the rest. Gives the state bits.
int match_rest(streambuf& source, const char* word, int position, int length) {
  while (++position < length)
    if (int c = source.snextc(); _toupptbl[c] != word[position]) return ios::failbit | eofbit_if_end(c);
  return eofbit_if_end(source.snextc());
}

}  // namespace

int istream::nan_special_in(streambuf* source) {
  int bits = match_rest(*source, _NAN_STR, 0, _NAN_LEN);
  setstate(bits);
  return !(bits & failbit);
}

int istream::inf_special_in(streambuf* source) {
  int bits = match_rest(*source, _INF_STR, 0, _INF_LEN);
  if (bits == 0 && _toupptbl[source->sgetc()] == _INFINITY_STR[_INF_LEN])
    bits = match_rest(*source, _INFINITY_STR, _INF_LEN, _INFINITY_LEN);
  setstate(bits);
  return !(bits & failbit);
}

template <class Float>
istream& _Extractor::read_float(istream& stream, Float& target, Float infinity, Float not_a_number) {
  if (!stream.ipfx(0)) return stream;
  streambuf& source = *stream.rdbuf();
  int c = source.sgetc();
  if (c == EOF) return report(stream, kExhausted);
  bool negative = c == '-';
  if (negative || c == '+') c = source.snextc();

  if (c == 'I' || c == 'i') {
    if (stream.inf_special_in(&source)) target = negative ? -infinity : infinity;
    return stream;
  }
  if (c == 'N' || c == 'n') {
    if (stream.nan_special_in(&source)) target = negative ? -not_a_number : not_a_number;
    return stream;
  }

  Decimal number(negative);
  for (; is_locale_digit(c); c = source.snextc()) number.add_digit(c, false);
  if (c == '.')
    for (c = source.snextc(); is_locale_digit(c); c = source.snextc()) number.add_digit(c, true);
  if (!number.has_digits()) return report(stream, ios::badbit | eofbit_if_end(c));
  if (c == 'e' || c == 'E') {
    c = source.snextc();
    if (c == EOF) return report(stream, kExhausted);
    number.scale(read_exponent(source, c));
  }
  convert(number.text(), target);
  return report(stream, eofbit_if_end(c));
}

istream& istream::operator>>(float& value) {
  return _Extractor::read_float(*this, value, _fposinfi, _fposqnan);
}
istream& istream::operator>>(double& value) {
  return _Extractor::read_float(*this, value, _infinity, _dposqnan);
}
istream& istream::operator>>(long double& value) {
  return _Extractor::read_float(*this, value, _ldposinfi, _ldposqnan);
}
