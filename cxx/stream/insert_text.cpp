// Output of characters, strings and the contents of other buffers.
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "stream/inserter.h"

namespace {

// While strings tend to be no longer than this, they are stored without being measured first.
constexpr int kShortString = 10;
int string_length_average = kShortString;

}  // namespace

ostream& ostream::complicated_put(char c) {
  if (opfx()) __store(c).osfx();
  return *this;
}

ostream& ostream::ls_complicated(char c) { return complicated_put(c); }
ostream& ostream::ls_complicated(signed char c) { return complicated_put(c); }
ostream& ostream::ls_complicated(unsigned char c) { return complicated_put(c); }

ostream& ostream::write(const char* data, int n) {
  if (!opfx()) return *this;
  if (buffer->sputn(data, n) != n) setstate(badbit);
  osfx();
  return *this;
}

ostream& ostream::operator<<(const char* text) {
  int field = width(0);
  if (!opfx() || !text) return *this;

  streambuf& target = *buffer;
  bool pad_first = field != 0 && !(format_flags & left);
  int length = 0;
  if (pad_first || string_length_average > kShortString) {
    length = strlen(text);
    // The text follows its padding unless that failed, whatever state the stream was in before.
    if (pad_first && !put_fill(target, fill_char, field - length))
      setstate(badbit);
    else if (target.sputn(text, length) != length)
      setstate(eofbit | failbit);
  } else {
    while (text[length])
      if (target.sputc(uint8_t(text[length++])) == EOF) {
        setstate(badbit);
        break;
      }
  }
  if (!pad_first && !put_fill(target, fill_char, field - length)) setstate(badbit);
  string_length_average = (3u * string_length_average + length) / 4;
  osfx();
  return *this;
}

ostream& ostream::operator<<(const signed char* text) { return *this << reinterpret_cast<const char*>(text); }
ostream& ostream::operator<<(const unsigned char* text) {
  return *this << reinterpret_cast<const char*>(text);
}

// The width counts bytes.
int ostream::wchar_out(int field, char* bytes, int length) {
  int before = format_flags & left ? 0 : field - length, after = field - length - before;
  if (put_fill(*buffer, fill_char, before) && buffer->sputn(bytes, length) == length &&
      put_fill(*buffer, fill_char, after))
    return 0;
  setstate(failbit);
  return 1;
}

ostream& ostream::operator<<(wchar_t c) {
  if (!opfx()) return *this;
  char bytes[MB_LEN_MAX];
  int length = wctomb(bytes, c);
  if (length < 0) return _Inserter::report(*this, badbit);
  if (wchar_out(0, bytes, length) == 0) osfx();
  return *this;
}

ostream& ostream::operator<<(const wchar_t* text) {
  int field = width(0);
  if (!opfx() || !text) return *this;
  size_t size = wcslen(text) * MB_CUR_MAX;
  Scratch converted(size);
  int length = size == 0 ? 0 : converted.bytes ? int(wcstombs(converted.bytes, text, size)) : -1;
  if (length < 0) return _Inserter::report(*this, badbit);
  if (wchar_out(field, converted.bytes, length) == 0) osfx();
  return *this;
}

ostream& ostream::operator<<(streambuf* source) {
  if (!opfx()) return *this;
  if (!source) return _Inserter::report(*this, failbit);
  int c = source->sgetc();
  while (c != EOF && buffer->sputc(c) != EOF) c = source->snextc();
  if (c != EOF) setstate(badbit);
  osfx();
  return *this;
}
