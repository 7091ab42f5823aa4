// strtod, atof and their kin.
#include <stdlib.h>
#include <wchar.h>

#include "core/error.h"
#include "format/characters.h"
#include "format/decimal_number.h"
#include "math/x87.h"

namespace {

enum Options : unsigned { kQuiet = 0, kSetErrno = 1, kWords = 2 };

// The exception flags and the summary bits of the x87's status word, all of which fnclex clears.
constexpr unsigned kExceptionStatus = 0xFF;

// Passes `word`, which is in lower case, when the text starts with it in either case.
template <class Char>
bool skip_word(const Char*& text, const char* word) {
  const Char* next = text;
  for (; *word; ++word, ++next)
    if (ascii_lower(*next) != *word) return false;
  text = next;
  return true;
}

// Each of these gives the end of what it used.
template <class Char>
const Char* read_word(const Char* text, DecimalNumber& number) {
  if (skip_word(text, "nan"))
    number.kind = BinaryFloat::kNotANumber;
  else if (skip_word(text, "infinity") || skip_word(text, "inf"))
    number.kind = BinaryFloat::kInfinity;
  return text;
}

template <class Char>
const Char* read_exponent(const Char* text, DecimalNumber& number) {
  if (ascii_lower(*text) != 'e') return text;
  const Char* next = text + 1;
  number.negative_exponent = *next == '-';
  if (*next == '-' || *next == '+') ++next;
  if (!is_digit(*next)) return text;
  for (; is_digit(*next); ++next) number.add_exponent_digit(*next - '0');
  return next;
}

template <class Char>
const Char* __strtold_core(const Char* start, unsigned options, DecimalNumber& number) {
  const Char* text = start;
  number.negative = skip_to_magnitude(text);
  auto at_point = [&, point = decimal_point()] { return *text == point && point; };
  if (!is_digit(*text) && !(at_point() && is_digit(text[1]))) {
    const Char* end = options & kWords ? read_word(text, number) : text;
    return end == text ? start : end;
  }
  text = number.add_digits(text, false);
  if (at_point()) text = number.add_digits(text + 1, true);
  return read_exponent(text, number);
}

template <class Float, class Char>
Float __strtod_common(const Char* text, Char** end, unsigned options) {
  DecimalNumber number;
  text = __strtold_core(text, options, number);
  if (end) *end = const_cast<Char*>(text);
  Float value;
  if (!__digits_to_ld(number, &value) && options & kSetErrno) errno = ERANGE;
  // Like the mathematical functions, these report through errno alone. Clearing costs more than the rest of
  // a call, even where no flag is set, so it is done only where one is.
  if (read_status_word() & kExceptionStatus) clear_exception_flags();
  return value;
}

}  // namespace

extern "C" {

double atof(const char* text) { return __strtod_common<double, char>(text, nullptr, kQuiet); }
double _atofieee(const char* text) { return __strtod_common<double, char>(text, nullptr, kWords); }
long double _atold(const char* text) { return __strtod_common<long double, char>(text, nullptr, kWords); }

double strtod(const char* text, char** end) { return __strtod_common<double>(text, end, kSetErrno); }
double wcstod(const wchar_t* text, wchar_t** end) { return __strtod_common<double>(text, end, kSetErrno); }
double _strtodieee(const char* text, char** end) {
  return __strtod_common<double>(text, end, kSetErrno | kWords);
}
double _wcstodieee(const wchar_t* text, wchar_t** end) {
  return __strtod_common<double>(text, end, kSetErrno | kWords);
}
long double strtold(const char* text, char** end) {
  return __strtod_common<long double>(text, end, kSetErrno | kWords);
}
long double wcstold(const wchar_t* text, wchar_t** end) {
  return __strtod_common<long double>(text, end, kSetErrno | kWords);
}

}  // extern "C"
