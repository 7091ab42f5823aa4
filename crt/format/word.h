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
