// The byte-string functions that are worth doing a word at a time, or a vector where the processor has SSE2.
#include <string.h>

#include "format/strings.h"
#include "format/word.h"

namespace {

// The first byte that `marks`, a function like zero_bytes, flags in its word. There must be one.
template <class Marks>
[[gnu::always_inline]] inline char* scan(const char* text, Marks marks) {
  // The bytes of the first word that lie before the text are made to look like nothing.
  size_t before = reinterpret_cast<uintptr_t>(text) % sizeof(Word);
  text -= before;
  Word found = marks(word_at(text), (1u << 8 * before) - 1);
#pragma GCC unroll 4
  while (!found) found = marks(word_at(text += sizeof(Word)), 0);
  return const_cast<char*>(text) + first_byte(found);
}

char* end_of(const char* text) {
  return scan(text, [](Word word, Word ignored) { return zero_bytes(word | ignored); });
}

// Or the terminator.
char* find_byte(const char* text, char c) {
  return scan(text, [pattern = c * kEachByte](Word word, Word ignored) {
    return zero_bytes(word | ignored) | zero_bytes((word ^ pattern) | ignored);
  });
}

size_t bytes_left_in_page(const void* address) {
  constexpr size_t kPageSize = 4096;
  return kPageSize - reinterpret_cast<uintptr_t>(address) % kPageSize;
}

// The word forms stay out of line, so that each entry is no more than a test and a jump.
namespace words {

[[gnu::noinline]] size_t strlen(const char* text) { return end_of(text) - text; }

[[gnu::noinline]] char* strchr(const char* text, int c) {
  char* found = find_byte(text, c);
  return *found == char(c) ? found : nullptr;
}

[[gnu::noinline]] char* strrchr(const char* text, int c) {
  for (char *last = nullptr, *found;; text = found + 1) {
    found = find_byte(text, c);
    if (*found == char(c)) last = found;
    if (!*found) return last;
  }
}

[[gnu::noinline]] void* memchr(const void* memory, int c, size_t n) {
  auto* byte = static_cast<char*>(const_cast<void*>(memory));
  // Aligned, because the caller may know of a match before the memory ends, however large n is.
  for (; n && !is_word_aligned(byte); ++byte, --n)
    if (*byte == char(c)) return byte;
  Word pattern = char(c) * kEachByte;
#pragma GCC unroll 4
  for (; n >= sizeof(Word); byte += sizeof(Word), n -= sizeof(Word))
    if (Word found = zero_bytes(word_at(byte) ^ pattern)) return byte + first_byte(found);
  for (; n; ++byte, --n)
    if (*byte == char(c)) return byte;
  return nullptr;
}

[[gnu::noinline]] int memcmp(const void* first, const void* second, size_t n) {
  auto *a = static_cast<const char*>(first), *b = static_cast<const char*>(second);
  auto difference = [&](size_t offset) { return word_at(a, offset) ^ word_at(b, offset); };
  for (; n >= 16 && !(difference(0) | difference(4) | difference(8) | difference(12)); n -= 16)
    a += 16, b += 16;
  for (; n >= sizeof(Word) && !difference(0); n -= sizeof(Word)) a += sizeof(Word), b += sizeof(Word);
  for (; n; ++a, ++b, --n)
    if (*a != *b) return *a < *b ? -1 : 1;
  return 0;
}

[[gnu::noinline]] int strcmp(const char* a, const char* b) {
  // Whole words while neither can cross into the next page, then one byte to get over the edge.
  for (; *a == *b && *a; ++a, ++b) {
    size_t words = (min(bytes_left_in_page(a), bytes_left_in_page(b)) - 1) / sizeof(Word);
    for (; words; --words, a += sizeof(Word), b += sizeof(Word)) {
      if (Word stop = (word_at(a) ^ word_at(b)) | zero_bytes(word_at(a)))
        return a[first_byte(stop)] - b[first_byte(stop)];
    }
    if (*a != *b || !*a) break;
  }
  return *a - *b;
}

[[gnu::noinline]] char* strcpy(char* to, const char* from) {
  char* out = to;
  for (; !is_word_aligned(from); ++from, ++out)
    if (!(*out = *from)) return to;
#pragma GCC unroll 4
  for (; !zero_bytes(word_at(from)); from += sizeof(Word), out += sizeof(Word)) word_at(out) = word_at(from);
  while ((*out++ = *from++)) continue;
  return to;
}

}  // namespace words
}  // namespace

extern "C" size_t strlen(const char* text) { return use_sse2 ? sse2::strlen(text) : words::strlen(text); }
extern "C" char* strchr(const char* text, int c) {
  return use_sse2 ? sse2::strchr(text, c) : words::strchr(text, c);
}
extern "C" char* strrchr(const char* text, int c) {
  return use_sse2 ? sse2::strrchr(text, c) : words::strrchr(text, c);
}
extern "C" void* memchr(const void* memory, int c, size_t n) {
  return use_sse2 ? sse2::memchr(memory, c, n) : words::memchr(memory, c, n);
}
extern "C" int memcmp(const void* a, const void* b, size_t n) {
  return n >= 16 && use_sse2 ? sse2::memcmp(a, b, n) : words::memcmp(a, b, n);
}
extern "C" int strcmp(const char* a, const char* b) {
  return use_sse2 ? sse2::strcmp(a, b) : words::strcmp(a, b);
}
extern "C" char* strcpy(char* to, const char* from) {
  return written(use_sse2 ? sse2::strcpy(to, from) : words::strcpy(to, from), kWholeString);
}
