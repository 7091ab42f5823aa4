// The state, the format and the user words of a stream.
#include <iostream.h>
#include <limits.h>
#include <stdlib.h>

#include "common/lasting.h"

namespace {

constexpr int kDefaultPrecision = 6;

void set_bit(int& word, int bit, bool on) { word = on ? word | bit : word & ~bit; }

bool is_standard(const ios* stream) {
  return stream == &cin || stream == &cout || stream == &cerr || stream == &clog;
}

}  // namespace

const long ios::adjustfield, ios::basefield, ios::floatfield;
int ios::nextword;
long ios::nextbit = 0x10000;
void (*ios::stdioflush)();

ios::ios() : ios(nullptr) { clear(); }

ios::ios(streambuf* source) : user_words(nullptr), saved_state(goodbit) { init(source); }

ios::ios(ios&) { abort(); }

ios& ios::operator=(ios& other) {
  buffer = other.buffer;
  if (!buffer) clear(state | failbit | fatalbit);
  return *this;
}

ios::~ios() {
  if (owns_buffer && buffer) {
    buffer->sync();
    delete buffer;
    buffer = nullptr;
    clear(state | failbit | fatalbit);
  }
  delete[] user_words;
}

void ios::init(streambuf* source) {
  buffer = source;
  state = in_special = out_special = source ? goodbit : failbit | fatalbit;
  in_suffix_special = owns_buffer = 0;
  tie_stream = nullptr;
  format_flags = 0;
  flags(skipws | dec);
  float_precision = kDefaultPrecision;
  fill_char = ' ';
  field_width = 0;
  delete[] user_words;
  user_words = nullptr;
  user_count = 0;
}

long ios::flags(long bits) {
  swap(format_flags, bits);
  set_bit(in_special, _Skipping, format_flags & skipws);
  out_suffix_special = (format_flags & (unitbuf | stdioflag)) != 0;
  return bits;
}

long ios::setf(long bits) { return flags(format_flags | bits); }
long ios::setf(long bits, long field) { return flags((format_flags & ~field) | (bits & field)); }
long ios::unsetf(long bits) { return flags(format_flags & ~bits); }
int ios::skip(int on) { return setf(on ? skipws : 0, skipws) & skipws; }

char ios::fill(char c) {
  swap(fill_char, c);
  return c;
}

int ios::precision(int digits) {
  int previous = float_precision;
  float_precision = digits < 0 ? kDefaultPrecision : digits;
  return previous;
}

ostream* ios::tie(ostream* stream) {
  set_bit(in_special, _Tied, stream);
  set_bit(out_special, _Tied, stream);
  swap(tie_stream, stream);
  return stream;
}

long ios::bitalloc() {
  unsigned long bit = nextbit;
  nextbit = bit << 1;
  return bit;
}

int ios::xalloc() { return nextword++; }

int ios::uresize(int last_index) {
  if (user_count > last_index) return 0;
  if (last_index >= INT_MAX / int(sizeof(_UserWord))) return 1;
  // Those of a standard stream last as long as the library.
  auto* words = is_standard(this)
                    ? static_cast<_UserWord*>(lasting_new_array((last_index + 1) * sizeof(_UserWord)))
                    : new _UserWord[last_index + 1];
  if (!words) return 1;
  for (int i = 0; i <= last_index; ++i) words[i] = i < user_count ? user_words[i] : _UserWord{};
  delete[] user_words;
  user_words = words;
  user_count = last_index + 1;
  return 0;
}

ios::_UserWord& ios::__user_word(int index) {
  static _UserWord dummy;
  index = max(index, 0);
  if (uresize(index) == 0) return user_words[index];
  clear(state | failbit);
  return dummy;
}

long& ios::iword(int index) { return __user_word(index).__number; }
void*& ios::pword(int index) { return __user_word(index).__pointer; }
