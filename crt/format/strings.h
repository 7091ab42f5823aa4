// String functions for either width of character.
#pragma once

#include <malloc.h>
#include <string.h>
#include <wchar.h>

// memset without the debug layer's check: for memory that is not, or not yet, a block.
void fill_bytes(void* start, uint8_t byte, size_t n);

// Gives the destination of a write, by way of the debug layer's range check when that is installed.
constexpr size_t kWholeString = -1;

template <class T>
T* written(T* destination, size_t length) {
  return _debug_mem_ptr ? static_cast<T*>(_debug_mem_ptr(destination, length)) : destination;
}

inline size_t length_of(const char* text) { return strlen(text); }
inline size_t length_of(const wchar_t* text) { return wcslen(text); }

// Reads no further than `limit` characters.
template <class Char>
size_t length_of(const Char* text, size_t limit) {
  size_t length = 0;
  while (length < limit && text[length]) ++length;
  return length;
}

template <class Char>
Char* copy_units(Char* to, const Char* from, size_t count) {
  return static_cast<Char*>(memcpy(to, from, count * sizeof(Char)));
}

// At most `size` characters, padded with zeros to exactly that many.
template <class Char>
Char* copy_padded(Char* to, const Char* from, size_t size) {
  size_t length = length_of(from, size);
  fill_bytes(to + length, 0, (size - length) * sizeof(Char));
  return copy_units(to, from, length);
}

// The difference of the first pair that differs after `fold`, within `limit` characters.
template <class Char, class Fold>
int compare_strings(const Char* a, const Char* b, size_t limit, Fold fold) {
  for (; limit; ++a, ++b, --limit)
    if (int difference = fold(*a) - fold(*b); difference || !*a) return difference;
  return 0;
}

constexpr int sign_of(int value) { return (value > 0) - (value < 0); }
