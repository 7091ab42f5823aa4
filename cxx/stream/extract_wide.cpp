// Input of wide characters, each of which is one or two bytes in the stream.
#include <stdlib.h>

#include "stream/extractor.h"

namespace {

constexpr uint8_t kIdeographicSpace[] = {0x81, 0x40};

struct Decoded {
  int failure;  // state bits
  wchar_t wide;
  bool is_wide_space;
};

// Takes one character; after a failure it has taken nothing.
Decoded decode(streambuf& source) {
  int first = source.sgetc();
  if (first == EOF) return {kExhausted};

  // Two copies of the byte show whether it leads a pair, without reading ahead.
  char bytes[] = {char(first), char(first)};
  size_t limit = min(MB_CUR_MAX, sizeof bytes);
  Decoded result = {};
  int length = mbtowc(&result.wide, bytes, limit);
  if (length < 0) return {ios::failbit};
  if (length == 2) {
    int second = source.snextc();
    if (second == EOF) return {source.sputbackc(first) == EOF ? kExhausted | ios::badbit : ios::failbit};
    bytes[1] = second;
    mbtowc(&result.wide, bytes, limit);
    result.is_wide_space = first == kIdeographicSpace[0] && second == kIdeographicSpace[1];
  }
  source.stossc();
  return result;
}

istream& deliver(istream& stream, Decoded decoded, wchar_t& target) {
  if (!decoded.failure) target = decoded.wide;
  return _Extractor::report(stream, decoded.failure);
}

}  // namespace

istream& istream::get(wchar_t& target) { return ipfx(1) ? deliver(*this, decode(*buffer), target) : *this; }

istream& istream::operator>>(wchar_t& target) {
  if (!ipfx(0)) return *this;
  Decoded next = decode(*buffer);
  while (next.is_wide_space && format_flags & skipws) {
    skip_spaces(*buffer);
    next = decode(*buffer);
  }
  return deliver(*this, next, target);
}

istream& istream::operator>>(wchar_t* word) {
  int field = width(0);
  if (!begin_word(*this, field)) return *this;
  *word = 0;
  unsigned room = word_limit(field);
  if (room == 0) return *this;

  if (format_flags & skipws) {
    if (!(*this >> *word).good()) return *this;
    ++word;
    --room;
  } else if (buffer->sgetc() == EOF) {
    return _Extractor::report(*this, kExhausted);
  }

  int c = buffer->sgetc();
  for (; room && !ends_word(c); --room, c = buffer->sgetc()) {
    Decoded next = decode(*buffer);
    setstate(next.failure);
    if (next.failure || next.is_wide_space) break;
    *word++ = next.wide;
  }
  *word = 0;
  return _Extractor::report(*this, eofbit_if_end(c));
}
