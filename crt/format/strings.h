// String functions for either width of character.
#pragma once

#include <malloc.h>
#include <string.h>
#include <wchar.h>

// memset without the debug layer's check: for memory that is not, or not yet, a block.
void fill_bytes(void* start, uint8_t byte, size_t n);

// Set once, at start-up: the processor has SSE2 and the setting QEL_SSE2 is not "off". The exported functions
// then hand their work to the forms below; until then, and otherwise, they do it a word at a time.
extern bool use_sse2;

// The same work in 16-byte vectors (string_vectors.cpp). Wide strings must be aligned to their units.
namespace sse2 {
void* copy_to_aligned(void* to, const void* from, size_t n);    // aligns the destination
void* copy_from_aligned(void* to, const void* from, size_t n);  // aligns the source
void* move_to_aligned(void* to, const void* from, size_t n);
void* move_from_aligned(void* to, const void* from, size_t n);
// At least 16 bytes.
void fill(void* to, uint8_t byte, size_t n);
void fill(wchar_t* to, wchar_t c, size_t n);
// Each takes its bound in characters and gives the first match within it, or null.
const char* find(const char* text, char c, size_t limit);
const wchar_t* find(const wchar_t* text, wchar_t c, size_t limit);
// The first c or terminator.
const char* find_or_end(const char* text, char c);
const wchar_t* find_or_end(const wchar_t* text, wchar_t c);
// A pattern of at least one character.
const char* find_string(const char* text, const char* pattern);
const wchar_t* find_string(const wchar_t* text, const wchar_t* pattern);
const char* find_last(const char* text, char c);
const wchar_t* find_last(const wchar_t* text, wchar_t c);
// The difference of the first pair of characters that differ, within `limit`, as strcmp gives it.
int compare(const char* a, const char* b, size_t limit);
int compare(const wchar_t* a, const wchar_t* b, size_t limit);
// -1, 0 or 1.
int compare_memory(const void* a, const void* b, size_t n);
// Gives the address of the terminator that it has written.
char* copy_string(char* to, const char* from);
}  // namespace sse2

// The vector forms take wide strings only at even addresses.
template <class Char>
bool suits_sse2(const Char* text) {
  return use_sse2 && reinterpret_cast<uintptr_t>(text) % sizeof(Char) == 0;
}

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
  if (suits_sse2(text)) {
    const Char* end = sse2::find(text, Char(0), limit);
    return end ? end - text : limit;
  }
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
