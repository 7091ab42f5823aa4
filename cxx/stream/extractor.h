// What the extractors share.
#pragma once

#include <ctype.h>
#include <iostream.h>

constexpr int kExhausted = ios::eofbit | ios::failbit;

// The way into an istream's state for code outside the class.
struct _Extractor {
  static istream& report(istream& stream, int bits) {
    stream.setstate(bits);
    return stream;
  }
  static istream& finish_seek(istream& stream, streampos result);
  template <class Float>
  static istream& read_float(istream& stream, Float& target, Float infinity, Float not_a_number);
};

// These take a byte or EOF.
inline bool is_space(int c) { return _ctype[c] & _CTYPE_SPACE; }
inline bool is_locale_digit(int c) { return _ctype[c] & _CTYPE_DIGIT; }
inline bool ends_word(int c) { return c == EOF || is_space(c); }
inline int eofbit_if_end(int c) { return c == EOF ? ios::eofbit : 0; }

// Gives the character that is next afterwards.
inline int skip_spaces(streambuf& source) {
  int c = source.sgetc();
  while (is_space(c)) c = source.snextc();
  return c;
}

// The prefix of a word of at most `field` characters, its terminator included.
inline bool begin_word(istream& stream, int field) {
  return stream.ipfx(stream.flags() & ios::skipws ? 0 : field);
}

// How many characters such a word may have.
inline unsigned word_limit(int field) { return field > 0 ? field - 1 : ~0u; }
