// What the inserters share.
#pragma once

#include <iostream.h>

// The way into an ostream's state for code outside the class.
struct _Inserter {
  static ostream& report(ostream& stream, int bits) {
    stream.setstate(bits);
    return stream;
  }
};

// Both stop at the first character that the buffer refuses, and give whether there was none.
inline bool put_fill(streambuf& target, char fill, int count) {
  for (; count > 0; --count)
    if (target.sputc(uint8_t(fill)) == EOF) return false;
  return true;
}

inline bool put_each(streambuf& target, const char* text, int count) {
  for (; count > 0; --count)
    if (target.sputc(uint8_t(*text++)) == EOF) return false;
  return true;
}

// A block from operator new[], null when there is no memory.
class Scratch {
 public:
  explicit Scratch(size_t size) : bytes(size ? new char[size] : nullptr) {}
  Scratch(const Scratch&) = delete;
  ~Scratch() {
    if (bytes) delete[] bytes;
  }

  char* const bytes;
};
