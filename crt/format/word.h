// Text a word at a time. An aligned word never crosses a page, so reading the one that holds a string's
// terminator cannot fault.
#pragma once

typedef uint32_t Word __attribute__((may_alias, aligned(1)));

constexpr Word kEachByte = 0x01010101;

inline Word& word_at(const void* address, ptrdiff_t offset = 0) { return *at<Word>(address, offset); }
inline bool is_word_aligned(const void* address) {
  return reinterpret_cast<uintptr_t>(address) % sizeof(Word) == 0;
}

// Not 0 when the word holds a zero byte; the lowest bit set then lies in the first such byte.
inline Word zero_bytes(Word word) { return (word - kEachByte) & ~word & kEachByte << 7; }
inline size_t first_byte(Word marks) { return __builtin_ctz(marks) / 8; }

// Up to sixteen bytes, as pieces that overlap in the middle; every load comes before the first store.
[[gnu::always_inline]] inline void move_short(char* to, const char* from, size_t n) {
  if (n >= 8) {
    Word a = word_at(from), b = word_at(from, 4), c = word_at(from, n - 8), d = word_at(from, n - 4);
    word_at(to) = a, word_at(to, 4) = b, word_at(to, n - 8) = c, word_at(to, n - 4) = d;
  } else if (n >= 4) {
    Word a = word_at(from), b = word_at(from, n - 4);
    word_at(to) = a, word_at(to, n - 4) = b;
  } else if (n) {
    char a = from[0], b = from[n / 2], c = from[n - 1];
    to[0] = a, to[n / 2] = b, to[n - 1] = c;
  }
}
