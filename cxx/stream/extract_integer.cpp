// Input of integers. A number that is too large wraps around.
#include "format/ascii.h"
#include "stream/extractor.h"

namespace {

constexpr unsigned kAutomatic = 0;

unsigned base_of(long flags) {
  switch (flags & ios::basefield) {
    case ios::dec: return 10;
    case ios::oct: return 8;
    case ios::hex: return 16;
    default: return kAutomatic;
  }
}

// A sign counts as a digit, so that alone it reads as 0. Without either the target becomes 0 with failbit;
// base 16 wants a digit of its own, and without one leaves the target.
template <class Unsigned, class Integer>
istream& read_integer(istream& stream, Integer& target) {
  if (!stream.ipfx(0)) return stream;
  streambuf& source = *stream.rdbuf();
  int c = source.sgetc(), failure = ios::failbit | eofbit_if_end(c);
  bool negative = c == '-';
  if (negative || c == '+') {
    c = source.snextc();
    failure = 0;
  }

  unsigned base = base_of(stream.flags());
  if (base == kAutomatic && c == '0') {
    c = source.snextc();
    base = c == 'x' || c == 'X' ? 16 : 8;
    if (base == 16)
      c = source.snextc();
    else
      failure = 0;
  } else if (base == kAutomatic) {
    base = 10;
  }

  if (base == 16 && digit_value(c) >= base) return _Extractor::report(stream, failure | ios::failbit);

  Unsigned value = 0;
  for (unsigned digit; (digit = digit_value(c)) < base; c = source.snextc()) {
    value = value * base + digit;
    failure = 0;
  }
  target = negative ? -value : value;
  return _Extractor::report(stream, failure);
}

// Reads through a signed type, and stores only a number that was there.
template <class Wide, class Integer>
istream& read_through(istream& stream, Integer& target) {
  Wide value = 0;
  if (!(stream >> value).good()) return stream;
  target = value;
  return _Extractor::report(stream, Wide(target) == value ? 0 : ios::failbit);
}

}  // namespace

istream& istream::operator>>(long& value) { return read_integer<uint32_t>(*this, value); }
istream& istream::operator>>(long long& value) { return read_integer<uint64_t>(*this, value); }
istream& istream::operator>>(short& value) { return read_through<long>(*this, value); }
istream& istream::operator>>(int& value) { return read_through<long>(*this, value); }
istream& istream::operator>>(unsigned short& value) { return read_through<long>(*this, value); }
istream& istream::operator>>(unsigned& value) { return read_through<long>(*this, value); }
istream& istream::operator>>(unsigned long& value) { return read_through<long>(*this, value); }
istream& istream::operator>>(unsigned long long& value) { return read_through<long long>(*this, value); }
