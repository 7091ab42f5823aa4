// Decimal digits of a 32-bit number, written backwards two at a time.
#pragma once

struct DigitPairs {
  consteval DigitPairs() {
    for (int i = 0; i < 100; ++i) {
      text[2 * i] = '0' + i / 10;
      text[2 * i + 1] = '0' + i % 10;
    }
  }
  char text[200];  // "00" to "99"
};
inline constexpr DigitPairs kDigitPairs;

// The two digits of `pair`, below 100, before `end`. Gives where they start.
[[gnu::always_inline]] inline char* put_pair(unsigned pair, char* end) {
  end -= 2;
  __builtin_memcpy(end, kDigitPairs.text + 2 * pair, 2);
  return end;
}

// The digits of `value` before `end`, without leading zeros; zero has none. Gives where they start.
[[gnu::always_inline]] inline char* put_decimal(uint32_t value, char* end) {
  for (; value >= 100; value /= 100) end = put_pair(value % 100, end);
  if (value >= 10) return put_pair(value, end);
  if (value) *--end = '0' + value;
  return end;
}

// Exactly `count` digits of `value`, which has no more, with leading zeros.
[[gnu::always_inline]] inline void put_digits(uint32_t value, int count, char* start) {
  for (char *end = start + count, *first = put_decimal(value, end); first != start;) *--first = '0';
}
