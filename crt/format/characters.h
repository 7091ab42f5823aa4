// The characters of numbers. White space and the decimal point follow the locale; digits are always ASCII.
#pragma once

#include <ctype.h>
#include <wctype.h>

#include "format/ascii.h"
#include "locale/current.h"

template <class Char>
constexpr bool kIsWide = sizeof(Char) > 1;

// `c` may be -1.
template <class Char>
bool is_space(int c) {
  return kIsWide<Char> ? iswspace(c) : _ctype[c] & _CTYPE_SPACE;
}

inline char decimal_point() { return *current_locale.numeric->decimal_point; }

// Passes the white space and the sign before a number. Gives whether the sign was a minus.
template <class Char>
[[gnu::always_inline]] inline bool skip_to_magnitude(const Char*& text) {
  while (is_space<Char>(*text)) ++text;
  bool negative = *text == '-';
  if (negative || *text == '+') ++text;
  return negative;
}

// Any number of this many decimal digits fits 32 bits.
constexpr int kSafeDecimalDigits = 9;

// Gives false when the result does not fit.
template <class Unsigned>
[[gnu::always_inline]] inline bool append_digit(Unsigned& value, unsigned base, unsigned digit) {
  return !__builtin_mul_overflow(value, Unsigned{base}, &value) &&
         !__builtin_add_overflow(value, digit, &value);
}

// A width, a precision or an argument number in a format; 0 when there are no digits.
constexpr unsigned kTooLarge = 1u << 31;

template <class Char>
[[gnu::always_inline]] inline unsigned read_count(const Char*& format) {
  unsigned count = 0;
  for (; is_digit(*format); ++format)
    count = count > kTooLarge / 10 ? kTooLarge : min(count * 10 + (*format - '0'), kTooLarge);
  return count;
}
