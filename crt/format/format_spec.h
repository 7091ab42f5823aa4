// The conversion specifications of an output format.
#pragma once

#include <qel/compiler.h>

#include "format/characters.h"
#include "format/engines.h"

// What an argument takes up in the list.
enum class ArgType : uint8_t { kNone, kWord, kTwoWords, kLongDouble };

enum FormatFlags : uint8_t {
  kLeftJustify = 0x01,
  kPlusSign = 0x02,
  kBlankSign = 0x04,
  kAlternate = 0x08,
  kZeroPad = 0x10,
  kGrouped = 0x20,
};

constexpr int kNoPrecision = -1;

struct FormatSpec {
  unsigned width = 0;
  int precision = kNoPrecision;
  // Arguments are numbered from 1; 0 is none.
  unsigned width_number = 0, precision_number = 0, value_number = 0;
  uint8_t flags = 0;
  Length length = Length::kNone;
  char conversion = 0;  // 0 where it is not valid; i, lc and ls become d, C and S
  ArgType type = ArgType::kNone;
  bool positional = false;  // some number was given with $
  bool too_large = false;   // the precision, which then does not fit its field
};

constexpr uint8_t flag_of(int c) {
  switch (c) {
    case '-': return kLeftJustify;
    case '+': return kPlusSign;
    case ' ': return kBlankSign;
    case '#': return kAlternate;
    case '0': return kZeroPad;
    case '\'': return kGrouped;
    default: return 0;
  }
}

// Reads what follows a *. Gives false, and stays, at digits without a $.
template <class Char>
bool parse_star(const Char*& format, unsigned& counter, FormatSpec& spec, unsigned& number) {
  if (!is_digit(*format)) {
    number = ++counter;
    return true;
  }
  const Char* next = format;
  number = read_count(next);
  if (*next != '$') return false;
  format = next + 1;
  spec.positional = true;
  return true;
}

// Everything before the length modifier. Gives false where a * is ill-formed.
template <class Char>
[[gnu::always_inline]] inline bool parse_field(const Char*& format, unsigned& counter, FormatSpec& spec) {
  if (*format != '0') {
    spec.width = read_count(format);
    if (spec.width && *format == '$') {
      ++format;
      swap(spec.value_number, spec.width);
      spec.positional = true;
    }
  }
  for (uint8_t flag; (flag = flag_of(*format)); ++format) spec.flags |= flag;

  if (*format == '*') {
    const Char* next = format + 1;
    if (!parse_star(next, counter, spec, spec.width_number)) return false;
    format = next;
  } else if (is_digit(*format)) {
    spec.width = read_count(format);
  }

  if (*format != '.') return true;
  if (*++format == '*') return parse_star(++format, counter, spec, spec.precision_number);
  bool negative = *format == '-';
  format += negative;
  unsigned precision = read_count(format);
  spec.precision = negative ? -precision : precision;
  spec.too_large = !negative && precision == kTooLarge;
  return true;
}

// Fills in a record that is new. Gives false, having used no argument, where the conversion is not valid.
template <class Char>
[[gnu::always_inline]] inline bool parse_spec(const Char*& format, unsigned& counter, FormatSpec& spec) {
  unsigned taken = counter;
  // No flag, digit or punctuation comes as late in the code set as the letters.
  if (*format < 'A' && !parse_field(format, taken, spec)) return false;

  if (*format == 'h' || *format == 'L') {
    spec.length = *format++ == 'h' ? Length::kShort : Length::kLongest;
  } else if (*format == 'l') {
    spec.length = *++format == 'l' ? Length::kLongest : Length::kLong;
    format += spec.length == Length::kLongest;
  }

  bool longest = spec.length == Length::kLongest;
  spec.conversion = *format;
  spec.type = ArgType::kWord;
  switch (*format) {
    case 'i': spec.conversion = 'd'; [[fallthrough]];
    case 'd':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      if (longest) spec.type = ArgType::kTwoWords;
      break;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G': spec.type = longest && __ms_ld != 1 ? ArgType::kLongDouble : ArgType::kTwoWords; break;
    case 'c':
    case 's':
      if (spec.length == Length::kLong) spec.conversion += 'A' - 'a';
      break;
    case 'p': spec.length = Length::kLong; break;
    case 'C':
    case 'S':
    case 'n': break;
    case '%': spec.type = ArgType::kNone; break;
    default: return false;
  }
  if (spec.type == ArgType::kNone)
    spec.value_number = 0;
  else if (!spec.value_number)
    spec.value_number = ++taken;
  counter = taken;
  return true;
}

// Starts after the %, and stops at the conversion character or at whatever is not valid. `counter` is the
// number of the last argument taken in sequence.
template <class Char>
[[gnu::always_inline]] inline FormatSpec __fmt_parse_spec(const Char*& format, unsigned& counter) {
  // One record, built where the caller keeps it: a copy of one that was just written byte by byte would
  // wait on those stores.
  FormatSpec spec;
  if (!parse_spec(format, counter, spec)) spec = {};
  return spec;
}
