// strtol, atoi and their kin.
#include <stdlib.h>
#include <wchar.h>

#include "core/error.h"
#include "format/characters.h"

namespace {

// Turns the text of an integer into a number in two ways. The strtol family goes through
// parse_integer, which takes off the sign, has __strtoul_core gather the digits as an unsigned
// magnitude with an overflow flag, and only then applies the sign and the range of the result
// type. atoi, atol and atoll use parse_decimal, which knows base 10 alone and reports neither
// errors nor an end.
unsigned value_of(char c) { return digit_value(c); }
unsigned value_of(wchar_t c) {
  if (iswdigit(c)) return c - '0';
  // A character that is neither digit nor letter gets a value no permitted base exceeds, so it
  // ends the number.
  return iswalpha(c) ? towlower(c) - 'a' + 10 : kLargestBase;
}

template <class Unsigned>
struct Magnitude {
  Unsigned value = 0;
  bool overflow = false;
};

// Leaves `text` behind the last digit, and where it was when there is none.
template <class Unsigned, class Char>
[[gnu::always_inline]] inline Magnitude<Unsigned> __strtoul_core(const Char*& text, unsigned base) {
  // The prefix counts only when a hexadecimal digit follows: "0xg" reads as 0 and ends at the x.
  if ((base == 0 || base == 16) && text[0] == '0' && ascii_lower(text[1]) == 'x' && value_of(text[2]) < 16) {
    text += 2;
    base = 16;
  }
  if (base == 0) base = *text == '0' ? 8 : 10;
  Magnitude<Unsigned> result;
  if (!kIsWide<Char> && base == 10) {
    // Nine decimal digits never overflow, and need no test for it.
    uint32_t value = 0;
    for (int taken = 0; taken < kSafeDecimalDigits && is_digit(*text); ++taken, ++text)
      value = value * 10 + (*text - '0');
    result.value = value;
    if (!is_digit(*text)) return result;
  }
  // Goes on after an overflow, so that `text` still ends behind the last digit.
  for (unsigned digit; (digit = value_of(*text)) < base; ++text)
    if (!append_digit(result.value, base, digit)) result.overflow = true;
  return result;
}

template <class Result, class Unsigned, class Char>
Result parse_integer(const Char* text, Char** end, int base) {
  // Set before anything can fail: a bad base, or text without digits, leaves the end at the very
  // start, before any sign.
  if (end) *end = const_cast<Char*>(text);
  // As unsigned, a negative base is too large as well.
  if (base == 1 || unsigned(base) > kLargestBase) return fail(EDOM, 0);
  bool negative = skip_to_magnitude(text);
  const Char* digits = text;
  auto [value, overflow] = __strtoul_core<Unsigned>(text, base);
  if (end && text != digits) *end = const_cast<Char*>(text);

  constexpr bool kSigned = Result(-1) < 0;
  // For 32 signed bits this is 2147483647, or 2147483648 after a minus sign, which converts to the
  // smallest long.
  Unsigned limit = kSigned ? Unsigned(-1) / 2 + negative : Unsigned(-1);
  if (overflow || value > limit) return fail(ERANGE, limit);
  // Unsigned results wrap: strtoul gives 4294967295 for "-1".
  return negative ? -value : value;
}

// Wraps where the value does not fit.
template <class Unsigned>
Unsigned parse_decimal(const char* text) {
  bool negative = skip_to_magnitude(text);
  Unsigned value = 0;
  // Unsigned arithmetic keeps the wrapping defined: atoi gives 1 for "4294967297".
  for (; is_digit(*text); ++text) value = value * 10 + (*text - '0');
  return negative ? -value : value;
}

}  // namespace

extern "C" {

long strtol(const char* text, char** end, int base) { return parse_integer<long, uint32_t>(text, end, base); }
long wcstol(const wchar_t* text, wchar_t** end, int base) {
  return parse_integer<long, uint32_t>(text, end, base);
}
unsigned long strtoul(const char* text, char** end, int base) {
  return parse_integer<uint32_t, uint32_t>(text, end, base);
}
unsigned long wcstoul(const wchar_t* text, wchar_t** end, int base) {
  return parse_integer<uint32_t, uint32_t>(text, end, base);
}
int64_t strtoll(const char* text, char** end, int base) {
  return parse_integer<int64_t, uint64_t>(text, end, base);
}
int64_t wcstoll(const wchar_t* text, wchar_t** end, int base) {
  return parse_integer<int64_t, uint64_t>(text, end, base);
}
uint64_t strtoull(const char* text, char** end, int base) {
  return parse_integer<uint64_t, uint64_t>(text, end, base);
}
uint64_t wcstoull(const wchar_t* text, wchar_t** end, int base) {
  return parse_integer<uint64_t, uint64_t>(text, end, base);
}

int atoi(const char* text) { return parse_decimal<uint32_t>(text); }
long atol(const char* text) { return parse_decimal<uint32_t>(text); }
int64_t atoll(const char* text) { return parse_decimal<uint64_t>(text); }

}  // extern "C"
