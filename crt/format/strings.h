// String functions for either width of character.
#pragma once

#include <malloc.h>
#include <string.h>
#include <wchar.h>

#include "format/char_set.h"

// memset without the debug layer's check: for memory that is not, or not yet, a block.
void fill_bytes(void* start, uint8_t byte, size_t n);

// Set once, at start-up: the processor has SSE2 and the setting QEL_SSE2 is not "off". The exported functions
// then hand their work to the forms below; until then, and otherwise, they do it a word at a time.
extern bool use_sse2;

// The exported functions again, in 16-byte vectors (string_vectors.cpp), each an entry that realigns the
// stack should it need to, for a caller may keep it aligned to only 4 bytes. They call nothing, which would
// make them realign it always; so strcpy leaves the debug layer's check to its caller. Wide strings must lie
// at even addresses; the fills and memcmp take at least 16 bytes.
namespace sse2 {
[[gnu::force_align_arg_pointer]] void* memcpy(void* to, const void* from, size_t n);
[[gnu::force_align_arg_pointer]] void* _p6memcpy(void* to, const void* from, size_t n);
[[gnu::force_align_arg_pointer]] void* memmove(void* to, const void* from, size_t n);
[[gnu::force_align_arg_pointer]] void* _p6memmove(void* to, const void* from, size_t n);
[[gnu::force_align_arg_pointer]] void fill_bytes(void* start, uint8_t byte, size_t n);
[[gnu::force_align_arg_pointer]] wchar_t* wmemset(wchar_t* to, wchar_t c, size_t n);
[[gnu::force_align_arg_pointer]] int memcmp(const void* a, const void* b, size_t n);
[[gnu::force_align_arg_pointer]] size_t strlen(const char* text);
[[gnu::force_align_arg_pointer]] size_t length_of(const char* text, size_t limit);
[[gnu::force_align_arg_pointer]] size_t length_of(const wchar_t* text, size_t limit);
[[gnu::force_align_arg_pointer]] void* memchr(const void* memory, int c, size_t n);
[[gnu::force_align_arg_pointer]] wchar_t* wmemchr(const wchar_t* memory, wchar_t c, size_t n);
[[gnu::force_align_arg_pointer]] char* strchr(const char* text, int c);
[[gnu::force_align_arg_pointer]] wchar_t* wcschr(const wchar_t* text, wchar_t c);
[[gnu::force_align_arg_pointer]] char* strrchr(const char* text, int c);
[[gnu::force_align_arg_pointer]] wchar_t* wcsrchr(const wchar_t* text, wchar_t c);
// Or null with `rest` set to the candidate from which a linear search must go on, when trying the candidates
// in turn has cost too much.
[[gnu::force_align_arg_pointer]] char* strstr(const char* text, const char* pattern, const char*& rest);
[[gnu::force_align_arg_pointer]] wchar_t* wcsstr(const wchar_t* text, const wchar_t* pattern,
                                                 const wchar_t*& rest);
// The first byte that is in one of the runs, or the terminator; the first that is in none of them.
[[gnu::force_align_arg_pointer]] char* find_member(const char* text, const ByteRuns& runs);
[[gnu::force_align_arg_pointer]] char* skip_members(const char* text, const ByteRuns& runs);
[[gnu::force_align_arg_pointer]] int strcmp(const char* a, const char* b);
[[gnu::force_align_arg_pointer]] int strncmp(const char* a, const char* b, size_t n);
[[gnu::force_align_arg_pointer]] int wcscmp(const wchar_t* a, const wchar_t* b);
[[gnu::force_align_arg_pointer]] int wcsncmp(const wchar_t* a, const wchar_t* b, size_t n);
[[gnu::force_align_arg_pointer]] char* strcpy(char* to, const char* from);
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
  if (suits_sse2(text)) return sse2::length_of(text, limit);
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
