// Finding a string in linear time, for the patterns that make trying each candidate in turn cost the length
// of the text times that of the pattern ("aa...ab" in "aaaa...").
//
// The pattern is cut at a critical factorisation x = u v, where v is the larger of its two maximal suffixes
// (one for each order of the characters), and p is the period of v. A window is compared left to right over
// v, then right to left over u. A mismatch in v at i shifts the window by i - |u| + 1; a mismatch in u, by
// the period of the pattern when u lies within it (remembering the prefix that then matches already), else
// by more than half the pattern. So the text is read at most twice, and the work is O(n + m) in time and O(1)
// in space.
#pragma once

#include "format/strings.h"

namespace two_way {

// Where the maximal suffix of x[0, m) begins, minus one, in the order that `before` gives; and its period.
template <class Char, class Before>
ptrdiff_t maximal_suffix(const Char* x, ptrdiff_t m, ptrdiff_t& period, Before before) {
  ptrdiff_t start = -1, j = 0, k = 1;
  period = 1;
  while (j + k < m) {
    Char a = x[j + k], b = x[start + k];
    if (before(a, b)) {
      j += k, k = 1, period = j - start;
    } else if (a == b) {
      if (k == period)
        j += period, k = 1;
      else
        ++k;
    } else {
      start = j++, k = period = 1;
    }
  }
  return start;
}

template <class Char>
bool same(const Char* a, const Char* b, ptrdiff_t n) {
  for (ptrdiff_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The text, measured only as far as the windows reach, so that a search which ends early reads no further.
// Each measure asks for at least as much again as is known: the measures cost O(n) in all.
template <class Char>
class Text {
 public:
  Text(const Char* start, ptrdiff_t known) : start_(start), known_(known) {}

  bool holds(ptrdiff_t end) {
    while (end > known_ && !ended_) {
      ptrdiff_t wanted = end - known_ > known_ ? end - known_ : known_;
      ptrdiff_t got = length_of(start_ + known_, wanted);
      known_ += got, ended_ = got < wanted;
    }
    return end <= known_;
  }

 private:
  const Char* start_;
  ptrdiff_t known_;
  bool ended_ = false;
};

// The first place of pattern[0, m) in the text at y, which is known to hold at least `known` characters.
template <class Char>
const Char* find(const Char* y, ptrdiff_t known, const Char* x, ptrdiff_t m) {
  Text<Char> text(y, known);
  ptrdiff_t p, q;
  ptrdiff_t ell = maximal_suffix(x, m, p, [](Char a, Char b) { return a < b; });
  if (ptrdiff_t other = maximal_suffix(x, m, q, [](Char a, Char b) { return a > b; }); other > ell)
    ell = other, p = q;

  if (same(x, x + p, ell + 1)) {
    // u lies within the period: after a whole match the next window keeps m - p characters that match.
    for (ptrdiff_t j = 0, memory = -1; text.holds(j + m);) {
      ptrdiff_t i = (ell > memory ? ell : memory) + 1;
      while (i < m && x[i] == y[i + j]) ++i;
      if (i < m) {
        j += i - ell, memory = -1;
        continue;
      }
      for (i = ell; i > memory && x[i] == y[i + j];) --i;
      if (i <= memory) return y + j;
      j += p, memory = m - p - 1;
    }
    return nullptr;
  }
  p = (ell + 1 > m - ell - 1 ? ell + 1 : m - ell - 1) + 1;
  for (ptrdiff_t j = 0; text.holds(j + m);) {
    ptrdiff_t i = ell + 1;
    while (i < m && x[i] == y[i + j]) ++i;
    if (i < m) {
      j += i - ell;
      continue;
    }
    for (i = ell; i >= 0 && x[i] == y[i + j];) --i;
    if (i < 0) return y + j;
    j += p;
  }
  return nullptr;
}

// Whether trying candidates in turn has done more work than the text that it has passed over warrants: the
// searches then go on here, from the candidate at hand.
constexpr size_t kPatience = 1024;
inline bool too_costly(size_t compared, size_t passed) { return compared > kPatience + 2 * passed; }

}  // namespace two_way
