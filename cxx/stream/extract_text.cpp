// Input of characters, words, lines and blocks.
#include "stream/extractor.h"

namespace {

// Stops at the delimiter, the end, or a character that the target refuses. Gives the state bits.
int copy_until(streambuf& source, streambuf& target, int delimiter, int& count) {
  int c = source.sgetc();
  if (c == EOF) return kExhausted;
  for (; c != delimiter && c != EOF && target.sputc(c) != EOF; ++count) c = source.snextc();
  return eofbit_if_end(c);
}

template <class Byte>
char* chars(Byte* bytes) {
  return reinterpret_cast<char*>(bytes);
}

}  // namespace

void istream::xget(char* target) {
  if (!ipfx(1)) return;
  int c = buffer->sbumpc();
  last_count = c != EOF;
  if (c == EOF)
    setstate(kExhausted);
  else
    *target = c;
}

istream& istream::get_complicated(char& c) {
  xget(&c);
  return *this;
}
istream& istream::get_complicated(signed char& c) { return get_complicated(*chars(&c)); }
istream& istream::get_complicated(unsigned char& c) { return get_complicated(*chars(&c)); }

istream& istream::rs_complicated(char& c) {
  if (!ipfx(0)) return *this;
  if (!buffer->in_avail()) return get_complicated(c);
  c = buffer->sbumpc();
  return *this;
}
istream& istream::rs_complicated(signed char& c) { return rs_complicated(*chars(&c)); }
istream& istream::rs_complicated(unsigned char& c) { return rs_complicated(*chars(&c)); }

istream& istream::operator>>(char* word) {
  int field = width(0);
  if (!begin_word(*this, field)) return *this;
  streambuf& source = *buffer;
  int c = source.sgetc();
  if (c == EOF) setstate(failbit);
  for (unsigned room = word_limit(field); room && !ends_word(c); --room, c = source.snextc()) *word++ = c;
  *word = '\0';
  return _Extractor::report(*this, eofbit_if_end(c));
}
istream& istream::operator>>(signed char* word) { return *this >> chars(word); }
istream& istream::operator>>(unsigned char* word) { return *this >> chars(word); }

istream& istream::get(char* line, int size, char delimiter) {
  last_count = 0;
  if (size == 0) return *this;
  if (!ipfx(size)) {
    *line = '\0';
    return *this;
  }
  if (size < 0) return *this;

  streambuf& source = *buffer;
  int c = source.sgetc(), count = 0;
  if (c == EOF) setstate(failbit);
  for (; c != uint8_t(delimiter) && c != EOF && count < size - 1; c = source.snextc()) line[count++] = c;
  line[count] = '\0';
  last_count = count;
  return _Extractor::report(*this, eofbit_if_end(c));
}
istream& istream::get(signed char* line, int size, char delimiter) {
  return get(chars(line), size, delimiter);
}
istream& istream::get(unsigned char* line, int size, char delimiter) {
  return get(chars(line), size, delimiter);
}

istream& istream::getline(char* line, int size, char delimiter) {
  get(line, size, delimiter);
  if (state == 0 && last_count + 1 != size && buffer->sgetc() == uint8_t(delimiter)) {
    ++last_count;
    buffer->stossc();
  }
  return *this;
}
istream& istream::getline(signed char* line, int size, char delimiter) {
  return getline(chars(line), size, delimiter);
}
istream& istream::getline(unsigned char* line, int size, char delimiter) {
  return getline(chars(line), size, delimiter);
}

istream& istream::get(streambuf& target, char delimiter) {
  int skipping = skip(0), ready = ipfx(0);
  skip(skipping);
  if (!ready) return *this;
  last_count = 0;
  return _Extractor::report(*this, copy_until(*buffer, target, uint8_t(delimiter), last_count));
}

istream& istream::operator>>(streambuf* target) {
  if (!ipfx(0)) return *this;
  int count = 0;
  return _Extractor::report(*this, target ? copy_until(*buffer, *target, EOF, count) : failbit);
}

istream& istream::read(char* data, int n) {
  if (n <= 0) return *this;
  last_count = ipfx(n) ? buffer->sgetn(data, n) : 0;
  return _Extractor::report(*this, last_count < n ? kExhausted : 0);
}

istream& istream::ignore(int n, int delimiter) {
  last_count = 0;
  if (!ipfx(1)) return *this;
  while (n < 0 || last_count < n) {
    int c = buffer->sbumpc();
    if (c == EOF) return _Extractor::report(*this, kExhausted);
    ++last_count;
    if (c == delimiter) break;
  }
  return *this;
}

istream& istream::putback(char c) {
  if (state == 0 && buffer->sputbackc(c) == EOF) setstate(badbit);
  return *this;
}
