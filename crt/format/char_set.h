// Membership of a set of characters: for the string functions that take a set, and the scan sets of input.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

// Runs of neighbouring byte values, lowest first: the members of a set of bytes as the vectors test them.
struct ByteRuns {
  static constexpr size_t kMost = 8;
  uint8_t first[kMost], span[kMost];  // the span is the last value less the first
  size_t count;
};

// A bit for each value of the low byte, which for bytes is all there is. A wide character whose bit is set is
// then looked for among the members, unless all of them are bytes and so is it. The terminator is never a
// member.
template <class Char>
class CharSet {
 public:
  // The characters of a string.
  explicit CharSet(const Char* members) : members_(members) {
    for (; members[length_]; ++length_) add(members[length_]);
  }
  // `length` characters, none of them the terminator.
  CharSet(const Char* members, size_t length) : members_(members), length_(length) {
    for (size_t i = 0; i < length; ++i) add(members[i]);
  }

  bool has(Char c) const {
    if (!(low_bytes_[c / 32 % 8] >> c % 32 & 1)) return false;
    if constexpr (sizeof(Char) > 1) return (c <= 0xFF && !beyond_bytes_) || wmemchr(members_, c, length_);
    return true;
  }

  Char* skip_members(const Char* text) const {
    while (has(*text)) ++text;
    return const_cast<Char*>(text);
  }

  // Or the terminator.
  Char* find_member(const Char* text) const {
    while (*text && !has(*text)) ++text;
    return const_cast<Char*>(text);
  }

  // Whether the members, bytes, make up at most ByteRuns::kMost runs of neighbouring values; `runs` then
  // holds them.
  bool to_runs(ByteRuns& runs) const {
    runs.count = 0;
    for (unsigned start = next(1, true); start < 256;) {
      if (runs.count == ByteRuns::kMost) return false;
      unsigned end = next(start, false);
      runs.first[runs.count] = start;
      runs.span[runs.count++] = end - 1 - start;
      start = next(end, true);
    }
    return true;
  }

 private:
  // The first value from `from` on whose bit is `value`, or 256.
  unsigned next(unsigned from, bool value) const {
    for (unsigned word = from / 32; word < 8; ++word) {
      uint32_t bits = value ? low_bytes_[word] : ~low_bytes_[word];
      if (word == from / 32) bits &= ~0u << from % 32;
      if (bits) return word * 32 + __builtin_ctz(bits);
    }
    return 256;
  }

  void add(Char c) {
    low_bytes_[c / 32 % 8] |= 1u << c % 32;
    beyond_bytes_ |= c > 0xFF;
  }

  const Char* members_;
  size_t length_ = 0;
  uint32_t low_bytes_[8] = {};
  bool beyond_bytes_ = false;
};
