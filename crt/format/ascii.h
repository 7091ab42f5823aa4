// Digits and letters as ASCII has them, whatever the locale.
#pragma once

constexpr bool is_digit(int c) { return unsigned(c - '0') < 10; }
constexpr int ascii_lower(int c) { return unsigned(c - 'A') < 26 ? c - 'A' + 'a' : c; }

constexpr unsigned kLargestBase = 36;

// Not below any base for a character that is neither a digit nor a letter.
constexpr unsigned digit_value(int c) {
  if (is_digit(c)) return c - '0';
  unsigned letter = (c | ('a' - 'A')) - 'a';
  return letter < 26 ? letter + 10 : kLargestBase;
}
