// The engine of the scanf families, for bytes and for wide characters.
#include <limits.h>
#include <qel/compiler.h>
#include <string.h>
#include <wchar.h>

#include "core/error.h"
#include "core/guard.h"
#include "format/char_set.h"
#include "format/characters.h"
#include "format/decimal_number.h"
#include "format/engines.h"
#include "io/console.h"
#include "io/stream.h"

namespace {

// The input, with one character of look-ahead that is given back at the end of the call. Nothing is read
// until a directive needs it, so a terminal is never asked for more than the format can use.
template <class Char>
class Source {
 public:
  using Get = int(FILE*);
  using Unget = int(int, FILE*);

  explicit Source(const Char* text) : text_(text) {}
  Source(Get* get, Unget* unget, FILE* stream) : get_(get), unget_(unget), stream_(stream) {}

  // The next character, or EOF.
  [[gnu::always_inline]] int peek() {
    if (text_) return text_[consumed_] ? text_[consumed_] : EOF;
    if (ahead_ == kNotRead) ahead_ = get_(stream_);
    return ahead_;
  }

  // After a peek that gave a character.
  [[gnu::always_inline]] void take() {
    ++consumed_;
    ahead_ = kNotRead;
  }

  size_t consumed() const { return consumed_; }

  // Where a string goes on, for a caller that walks it itself and then moves there; null for a stream.
  const Char* position() const { return text_ ? text_ + consumed_ : nullptr; }
  void move_to(const Char* position) { consumed_ = position - text_; }

  void give_back() {
    if (ahead_ >= 0) unget_(ahead_, stream_);
  }

 private:
  static constexpr int kNotRead = -2;

  const Char* const text_ = nullptr;
  Get* const get_ = nullptr;
  Unget* const unget_ = nullptr;
  FILE* const stream_ = nullptr;
  int ahead_ = kNotRead;
  size_t consumed_ = 0;
};

template <class Char>
struct ScanSpec {
  unsigned width;
  unsigned number = 0;  // of the argument; 0 for the next one
  Length length = Length::kNone;
  bool no_store = false;
  Char conversion;  // C and S become c and s with the length l
  bool negated = false;
  const Char* set = nullptr;
  size_t set_length = 0;
};

// Starts after the %. Stops at the conversion character or the end of the scan set.
template <class Char>
ScanSpec<Char> __scan_parse_spec(const Char*& format) {
  ScanSpec<Char> spec;
  const Char* after_digits = format;
  if (unsigned number = read_count(after_digits); after_digits != format && *after_digits == '$') {
    spec.number = number;
    format = after_digits + 1;
  }
  spec.no_store = *format == '*';
  format += spec.no_store;
  bool has_width = is_digit(*format);
  spec.width = read_count(format);

  if (*format == 'h' || *format == 'l' || *format == 'L') {
    spec.length = *format == 'h' ? Length::kShort : *format == 'l' ? Length::kLong : Length::kLongest;
    if (*++format == 'l') {
      spec.length = Length::kLongest;
      ++format;
    }
  }

  spec.conversion = *format;
  if (*format == 'C' || *format == 'S') {
    spec.conversion = ascii_lower(*format);
    spec.length = Length::kLong;
  } else if (*format == '[') {
    spec.negated = *++format == '^';
    spec.set = format += spec.negated;
    if (*format == ']') ++format;
    while (*format && *format != ']') ++format;
    spec.set_length = format - spec.set;
  }
  if (!has_width) spec.width = spec.conversion == 'c' ? 1 : INT_MAX;
  return spec;
}

// A format may pass over arguments, but a number this far beyond its conversions cannot belong to the call.
constexpr unsigned kMostUnusedArguments = 255;

template <class Char>
bool is_plausible_argument(unsigned number, const Char* format) {
  for (; number > kMostUnusedArguments && *format; ++format) number -= *format == '%';
  return number <= kMostUnusedArguments;
}

enum Outcome { kMatched, kInputFailure, kMismatch, kNoConversion };

template <class Char>
class Scanner {
 public:
  Scanner(const Source<Char>& source, va_list arguments, Treatment treatment)
      : source_(source), treatment_(treatment) {
    va_copy(first_argument_, arguments);
    va_copy(next_argument_, arguments);
  }
  ~Scanner() { source_.give_back(); }

  int scan(const Char* const format) {
    int assignments = 0;
    for (const Char* next = format; *next;) {
      Outcome outcome = kMatched;
      if (Char c = *next++; is_space<Char>(c)) {
        skip_space();
      } else if (c != '%') {
        outcome = match(c);
      } else {
        ScanSpec<Char> spec = __scan_parse_spec(next);
        if (spec.width == kTooLarge || !is_plausible_argument(spec.number, format))
          return fail(ERT_INVAL, EOF);
        void* target = spec.no_store || spec.conversion == '%' ? nullptr : argument(spec.number);
        outcome = __scan_convert(spec, target);
        if (outcome == kMatched && target && spec.conversion != 'n') ++assignments;
        // What is no conversion is read again, as an ordinary character.
        if (outcome != kNoConversion && *next) ++next;
      }
      if (outcome == kInputFailure) return assignments ? assignments : EOF;
      if (outcome == kMismatch) break;
    }
    return assignments;
  }

 private:
  void* argument(unsigned number) {
    if (number == 0) return va_arg(next_argument_, void*);
    va_list list;
    va_copy(list, first_argument_);
    while (--number) va_arg(list, void*);
    return va_arg(list, void*);
  }

  [[gnu::always_inline]] void skip_space() {
    if (const Char* next = source_.position()) {
      while (is_space<Char>(*next)) ++next;
      return source_.move_to(next);
    }
    for (int c; (c = source_.peek()) != EOF && is_space<Char>(c);) source_.take();
  }

  // Takes characters while they are `accepted`, within the width, and hands each to `use`. A string is walked
  // from a copy of its position, which stays in a register however `use` stores.
  template <class Accept, class Use>
  [[gnu::always_inline]] void take_while(Accept accepted, Use use) {
    if (const Char* next = source_.position()) {
      unsigned left = width_left_;
      for (; left && *next && accepted(*next); ++next, --left) use(*next);
      source_.move_to(next);
      width_left_ = left;
      return;
    }
    for (int c; accepted(c = peek()); take()) use(c);
  }

  Outcome match(int expected) {
    int c = source_.peek();
    if (c != expected) return c == EOF ? kInputFailure : kMismatch;
    source_.take();
    return kMatched;
  }

  // Within a field, the end of the width looks like the end of the input.
  [[gnu::always_inline]] int peek() { return width_left_ ? source_.peek() : EOF; }
  [[gnu::always_inline]] void take() {
    source_.take();
    --width_left_;
  }

  // `c` is in lower case, and stands for either.
  [[gnu::always_inline]] bool take_letter(char c) { return take_if(ascii_lower(peek()) == c); }
  [[gnu::always_inline]] bool take_if(bool condition) {
    if (condition) take();
    return condition;
  }

  // Gives whether it was a minus.
  [[gnu::always_inline]] bool take_sign() {
    int c = peek();
    take_if(c == '-' || c == '+');
    return c == '-';
  }

  // Gives false at the end of the input.
  [[gnu::always_inline]] bool begin_field(bool skip) {
    if (skip) skip_space();
    return source_.peek() != EOF;
  }

  // `target` is null where nothing is to be stored. A width of 0 reads nothing, and stores zero.
  Outcome __scan_convert(const ScanSpec<Char>& spec, void* target) {
    width_left_ = spec.width;
    switch (spec.conversion) {
      case 'd': return __scan_integer(10, true, spec.length, target);
      case 'i': return __scan_integer(0, true, spec.length, target);
      case 'o': return __scan_integer(8, false, spec.length, target);
      case 'u': return __scan_integer(10, false, spec.length, target);
      case 'x':
      case 'X': return __scan_integer(16, false, spec.length, target);
      case 'p': return __scan_integer(16, false, Length::kLong, target);
      case 'c':
      case 's':
      case '[':
        if (spec.length == Length::kLong) return __scan_string(spec, static_cast<wchar_t*>(target));
        return __scan_string(spec, static_cast<char*>(target));
      case 'F':
        if (treatment_ != kIeee) return kNoConversion;
        [[fallthrough]];
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G': return __scan_float(spec.length, target);
      case 'n':
        if (target) __store_count(target, spec.length, source_.consumed());
        return kMatched;
      case '%': skip_space(); return match('%');
      default: return kNoConversion;
    }
  }

  // ---- Integers ----

  // Settles the base. Gives whether it took a 0 that is a digit rather than half of 0x.
  bool __scan_prefix(unsigned& base) {
    bool zero = (base == 0 || base == 16) && take_if(peek() == '0');
    if (zero && take_letter('x')) {
      base = 16;
      return false;
    }
    if (base == 0) base = zero ? 8 : 10;
    return zero;
  }

  template <class Unsigned>
  Outcome read_integer(unsigned base, bool is_signed, uint64_t& result) {
    if (!begin_field(true)) return kInputFailure;
    bool negative = take_sign();
    bool has_digits = __scan_prefix(base), overflow = false;
    Unsigned value = 0;
    take_while([&](int c) { return digit_value(c) < base; },
               [&](int c) {
                 has_digits = true;
                 if (!append_digit(value, base, digit_value(c))) overflow = true;
               });
    Unsigned limit = is_signed ? Unsigned(-1) / 2 + negative : Unsigned(-1);
    result = overflow || value > limit ? limit : negative ? -value : value;
    return has_digits ? kMatched : kMismatch;
  }

  Outcome __scan_integer(unsigned base, bool is_signed, Length length, void* target) {
    uint64_t value = 0;
    Outcome outcome = width_left_ == 0             ? kMatched
                      : length == Length::kLongest ? read_integer<uint64_t>(base, is_signed, value)
                                                   : read_integer<uint32_t>(base, is_signed, value);
    if (outcome == kMatched && target) __store_count(target, length, value);
    return outcome;
  }

  // ---- Floating values ----

  // Takes as much of `word` as is there, and gives how much.
  size_t take_word(const char* word) {
    size_t length = 0;
    while (word[length] && take_letter(word[length])) ++length;
    return length;
  }

  Outcome read_float(DecimalNumber& number) {
    if (!begin_field(true)) return kInputFailure;
    number.negative = take_sign();
    if (treatment_ == kIeee) {
      if (size_t length = take_word("nan")) {
        number.kind = BinaryFloat::kNotANumber;
        return length == 3 ? kMatched : kMismatch;
      }
      if (size_t length = take_word("infinity")) {
        number.kind = BinaryFloat::kInfinity;
        return length == 3 || length == 8 ? kMatched : kMismatch;
      }
    }

    auto digit = [](int c) { return is_digit(c); };
    bool has_digits = is_digit(peek());
    take_while(digit, [&](int c) { number.add_digit(c - '0', false); });
    if (take_if(peek() == decimal_point())) {
      has_digits |= is_digit(peek());
      take_while(digit, [&](int c) { number.add_digit(c - '0', true); });
    }
    if (!has_digits) return kMismatch;
    if (!take_letter('e')) return kMatched;
    number.negative_exponent = take_sign();
    if (!is_digit(peek())) return kMismatch;
    take_while(digit, [&](int c) { number.add_exponent_digit(c - '0'); });
    return kMatched;
  }

  Outcome __scan_float(Length length, void* target) {
    DecimalNumber number;
    Outcome outcome = width_left_ ? read_float(number) : kMatched;
    if (outcome != kMatched || !target) return outcome;
    if (length == Length::kLongest && __ms_ld != 1)
      __digits_to_ld(number, static_cast<long double*>(target));
    else if (length == Length::kLongest || length == Length::kLong)
      __digits_to_ld(number, static_cast<double*>(target));
    else
      __digits_to_ld(number, static_cast<float*>(target));
    return kMatched;
  }

  // ---- Characters and strings ----

  // Takes the character that starts with `c`, and appends it. Gives false where it cannot be converted.
  template <class To>
  [[gnu::always_inline]] bool take_character(int c, To*& out, mbstate_t& state) {
    take();
    if constexpr (sizeof(To) == sizeof(Char)) {
      if (out) *out++ = c;
    } else if constexpr (kIsWide<Char>) {
      char discarded[MB_LEN_MAX];
      int size = wcrtomb(out ? out : discarded, c, &state);
      if (size < 0) return false;
      if (out) out += size;
    } else {
      constexpr int kIncomplete = -2;
      wchar_t wide = 0;
      int size;
      // A character is finished even where that exceeds the width.
      for (char byte = c; (size = mbrtowc(&wide, &byte, 1, &state)) == kIncomplete; source_.take()) {
        if (source_.peek() == EOF) return false;
        byte = source_.peek();
        if (width_left_) --width_left_;
      }
      if (size < 0) return false;
      if (out) *out++ = wide;
    }
    return true;
  }

  // Takes characters while `belongs` holds. Gives false where one cannot be converted.
  template <class To, class Belongs>
  [[gnu::always_inline]] bool take_while(To*& out, Belongs belongs) {
    mbstate_t state = {};
    for (int c; (c = peek()) != EOF && belongs(c);)
      if (!take_character(c, out, state)) return false;
    return true;
  }

  template <class To>
  Outcome __scan_string(const ScanSpec<Char>& spec, To* out) {
    if (spec.width) {
      if (!begin_field(spec.conversion == 's')) return kInputFailure;
      bool converted;
      if (spec.conversion == '[') {
        const CharSet<Char> set(spec.set, spec.set_length);
        converted = take_while(out, [&](int c) { return set.has(Char(c)) != spec.negated; });
      } else {
        converted = take_while(out, [&](int c) { return spec.conversion == 'c' || !is_space<Char>(c); });
      }
      if (!converted) return kMismatch;
      if (width_left_ == spec.width) return kMismatch;
      if (spec.conversion == 'c') return kMatched;
    }
    if (out) *out = '\0';
    return kMatched;
  }

  Source<Char> source_;
  unsigned width_left_ = 0;
  va_list first_argument_, next_argument_;
  const Treatment treatment_;
};

template <class Char>
int scan(const Source<Char>& source, const Char* format, va_list arguments, Treatment treatment) {
  return Scanner<Char>(source, arguments, treatment).scan(format);
}

template <class Char>
int scan(SourceKind kind, const void* source, const Char* format, va_list arguments, Treatment treatment) {
  if (!format) return 0;
  if (kind == kFromConsole) {
    Source<Char> keys([](FILE*) { return _getche_core(); }, [](int c, FILE*) { return _ungetch_core(c); },
                      nullptr);
    return scan(keys, format, arguments, treatment);
  }
  if (!source) return EOF;
  if (kind == kFromString)
    return scan(Source(static_cast<const Char*>(source)), format, arguments, treatment);

  // As for output, whatever the entry: a handler that jumped out during a read would leave the lock held.
  Guard guard;
  auto* stream = static_cast<FILE*>(const_cast<void*>(source));
  kIsWide<Char> ? stream->orient_wide() : stream->orient_bytes();
  StreamLock lock(stream, kIsWide<Char> ? "__wgoscan" : "__goscan", 469);
  if (!lock) return EOF;
  Source<Char> input(kIsWide<Char> ? _fgetmbc : _getc_for_scan, kIsWide<Char> ? _unget_mbchar : _ungetc_core,
                     stream);
  return scan(input, format, arguments, treatment);
}

}  // namespace

int __goscan(SourceKind kind, const void* source, const char* format, va_list arguments,
             Treatment treatment) {
  return scan(kind, source, format, arguments, treatment);
}

int __wgoscan(SourceKind kind, const void* source, const wchar_t* format, va_list arguments,
              Treatment treatment) {
  return scan(kind, source, format, arguments, treatment);
}
