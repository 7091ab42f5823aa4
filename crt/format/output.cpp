// The engine of the printf families, for bytes and for wide characters.
#include <qel/runtime.h>
#include <stdlib.h>

#include "core/guard.h"
#include "format/decimal_digits.h"
#include "format/field.h"
#include "format/format_arguments.h"
#include "format/output_float.h"
#include "io/console.h"
#include "io/stream.h"

int __ms_ld = 0, _fltused = 1;

namespace {

constexpr size_t kBufferLength = 496;
// Both are the highest size_t. kInvalid has to stay equal to the error result of wcrtomb, which
// transcode and put_character compare with it.
constexpr size_t kUnlimited = -1, kInvalid = -1;

// The highest power of ten that fits 32 bits, so that a remainder is a plain 32-bit number of at
// most nine digits.
constexpr uint32_t kChunk = 1'000'000'000;
constexpr int kChunkDigits = 9;

// Divides by kChunk and gives the remainder. The compiler would call its general 64-bit division; two
// 32-bit ones suffice, as the second quotient cannot exceed 32 bits.
[[gnu::always_inline]] inline uint32_t take_chunk(uint64_t& value) {
  // The remainder of the high half goes on top of the low half. As it is below kChunk, the
  // quotient of divl fits its register; a larger one would raise a divide fault. For 5,000,000,000
  // the high half is 1, the remainder 1, and divl gives 5 and 0.
  uint32_t high = value >> 32, low = value, quotient, remainder = high % kChunk;
  asm("divl %4" : "=a"(quotient), "=d"(remainder) : "a"(low), "d"(remainder), "rm"(kChunk));
  value = uint64_t{high / kChunk} << 32 | quotient;
  return remainder;
}

// Octal or hexadecimal, `kBits` to a digit.
template <unsigned kBits>
[[gnu::always_inline]] inline char* binary_digits(uint64_t value, const char* digits, char* end) {
  constexpr unsigned kMask = (1u << kBits) - 1;
  // The 64-bit shifts last only until the rest fits 32 bits; the second loop then finishes with
  // cheaper ones.
  for (; value > UINT32_MAX; value >>= kBits) *--end = digits[value & kMask];
  for (uint32_t rest = value; rest; rest >>= kBits) *--end = digits[rest & kMask];
  return end;
}

// Writes backwards from `end`, and gives the first digit. Zero has no digits.
[[gnu::always_inline]] inline char* integer_digits(uint64_t value, char conversion, char* end) {
  if (conversion == 'o') return binary_digits<3>(value, "01234567", end);
  if (conversion == 'x') return binary_digits<4>(value, "0123456789abcdef", end);
  // Both X and p end here, with capital digits.
  if (conversion != 'd' && conversion != 'u') return binary_digits<4>(value, "0123456789ABCDEF", end);
  while (value > UINT32_MAX) {
    // A chunk fills nine places, leading zeros included. Higher digits are sure to follow in front
    // of it, since a value above UINT32_MAX leaves a quotient of at least 4.
    end -= kChunkDigits;
    put_digits(take_chunk(value), kChunkDigits, end);
  }
  return put_decimal(value, end);
}

// These two convert a string to the other width, handing each character to `put`. They give the length of
// the result, or kInvalid.
template <class Put>
size_t transcode(const wchar_t* text, const FormatSpec& spec, Put put) {
  size_t characters = spec.precision < 0 ? kUnlimited : spec.precision;
  // A precision counts bytes of the result, or characters of the source with the alternate flag,
  // when the bytes have no limit.
  size_t budget = spec.flags & kAlternate ? kUnlimited : characters, length = 0;
  mbstate_t state = {};
  for (; characters && length < budget && *text; --characters) {
    char bytes[MB_LEN_MAX];
    size_t size = wcrtomb(bytes, *text++, &state);
    if (size == kInvalid) return kInvalid;
    // A character is never split. With a precision of 3 and two characters of two bytes, the
    // second does not fit the one byte left, and the length is 2.
    if (size > budget - length) break;
    put(bytes, size);
    length += size;
  }
  return length;
}

// Here a precision counts wide characters, and each pass of the loop makes exactly one.
template <class Put>
size_t transcode(const char* text, const FormatSpec& spec, Put put) {
  constexpr int kLongestCharacter = 2;
  size_t characters = spec.precision < 0 ? kUnlimited : spec.precision, length = 0;
  mbstate_t state = {};
  for (; length < characters && *text; ++length) {
    wchar_t wide;
    int size = mbrtowc(&wide, text, kLongestCharacter, &state);
    // The errors of mbrtowc, size_t(-1) and size_t(-2), turn negative as an int. Zero would mean
    // the terminator, which the loop condition has already ruled out.
    if (size <= 0) return kInvalid;
    put(&wide, 1);
    text += size;
  }
  return length;
}

// Char is the type of the output. The type of a text argument is the separate parameter From in
// the methods below, so that either width can be printed to either kind of sink.
template <class Char>
class Printer {
 public:
  Printer(Sink<Char>& sink, va_list arguments, Treatment treatment)
      : sink_(sink), arguments_(arguments), treatment_(treatment) {}

  // The sink holds the outcome.
  void print(const Char* const format) {
    unsigned counter = 0;
    for (const Char* next = format; *next && !sink_.failed();) {
      const Char* start = next++;
      if (*start != '%') {
        while (*next && *next != '%') ++next;
        put_literal(start, next);
        continue;
      }
      FormatSpec spec = __fmt_parse_spec(next, counter);
      // The first positional conversion has the table made from the whole format, not from the
      // current place, because a number may refer to an argument that is described only later.
      if (spec.positional && !arguments_.has_table() && !arguments_.make_table(format))
        return sink_.abandon();
      if (spec.conversion)
        __fmt_convert(spec);
      else
        put_literal(start, next);
      if (*next) ++next;
    }
  }

  // -(n + 2) when a conversion had to be skipped after n characters, else 0.
  int first_failure() const { return first_failure_; }

 private:
  void skip_conversion() {
    // Only the first failure is kept. The count is capped so that the result cannot go below
    // INT_MIN, and it starts at -2 so that it is never mistaken for the general -1.
    if (!first_failure_) first_failure_ = -2 - int(min<size_t>(sink_.count(), INT_MAX - 1));
  }

  [[gnu::always_inline]] void put_literal(const Char* start, const Char* end) {
    if (sink_.expect(end - start)) sink_.put(start, end - start);
  }

  [[gnu::always_inline]] void __fmt_convert(FormatSpec& spec) {
    // The caller passes the width, the precision and the value in this order, so they have to be
    // fetched in it too.
    if (spec.width_number) {
      int width = arguments_.get(spec.width_number, ArgType::kWord).bits;
      // A width of -8 from an argument acts as 8 with the left-justify flag.
      if (width < 0) spec.flags |= kLeftJustify;
      spec.width = abs(width);
    }
    // A negative precision needs no check here, as the code that uses it takes anything below 0 as
    // not given.
    if (spec.precision_number) spec.precision = arguments_.get(spec.precision_number, ArgType::kWord).bits;
    if (spec.too_large) return void(sink_.expect(kTooLarge));
    // A percent sign takes no value, but any width or precision argument has been fetched by now,
    // so later conversions stay in step.
    if (spec.conversion == '%') {
      if (sink_.expect(1)) sink_.put('%');
      return;
    }

    FormatArg value = arguments_.get(spec.value_number, spec.type);
    switch (spec.conversion) {
      case 'd':
      case 'o':
      case 'u':
      case 'x':
      case 'X':
      case 'p': return put_integer(spec, value.bits);
      case 'c': return put_character<char>(spec, value.bits);
      case 'C': return put_character<wchar_t>(spec, value.bits);
      case 's': return put_string(spec, value.pointer<char>());
      case 'S': return put_string(spec, value.pointer<wchar_t>());
      case 'n':
        // A null pointer stores nothing and counts as a skipped conversion.
        if (!value.pointer<void>()) return skip_conversion();
        return __store_count(value.pointer<void>(), spec.length, sink_.count());
      default: return put_float(spec, value);
    }
  }

  void put_float(const FormatSpec& spec, const FormatArg& value) {
    // The value was fetched before this return, so the conversions that follow still get their own
    // arguments.
    if (spec.conversion == 'F' && treatment_ != kIeee) return;
    bool extended = value.type == ArgType::kLongDouble;
    __fmt_float(extended ? unpack(ExtendedBits{value.bits, value.high_bits}) : unpack(value.bits), sink_,
                spec, treatment_);
  }

  [[gnu::always_inline]] void put_integer(FormatSpec& spec, uint64_t value) {
    const char conversion = spec.conversion;
    unsigned unused_bits = spec.length == Length::kShort ? 16 : 0;
    Prefix prefix = {};
    if (conversion == 'd') {
      // The shifts extend the sign of a short: 0xFFFF becomes 0xFFFF0000, which is negative, and
      // comes back as -1. Without unused bits the cast alone extends it from 32 bits.
      if (spec.length != Length::kLongest) value = int32_t(value << unused_bits) >> unused_bits;
      prefix = sign_prefix(spec, value >= kTopBit);
      // From here on the value is a magnitude, and the sign lives in the prefix. Unsigned negation
      // is also right for the lowest value.
      if (value >= kTopBit) value = -value;
    } else if (spec.length != Length::kLongest) {
      // Drops what lies above the argument's own size: 0x12345 as a short is 0x2345.
      value = uint32_t(value) & UINT32_MAX >> unused_bits;
    }

    // Room for the longest text, the highest 64-bit value in octal with the leading 0 of the
    // alternate form.
    char buffer[sizeof "01777777777777777777777"];
    char *end = buffer + sizeof buffer, *start = integer_digits(value, conversion, end);
    bool decimal = conversion == 'd' || conversion == 'u';
    // The octal 0 joins the digits and so counts towards the precision, while 0x stays outside it:
    // with a precision of 3, the value 8 gives 010 and 0x008.
    if (spec.flags & kAlternate && value && !decimal) {
      if (conversion == 'o')
        *--start = '0';
      else
        prefix = {{'0', conversion == 'x' ? 'x' : 'X'}, 2};
    }

    WholeDigits<Char> digits(start, end - start, 0, spec.flags & kGrouped && decimal);
    if (spec.precision >= 0) spec.flags &= ~kZeroPad;
    // Without a precision, at least one digit is due, which is how zero gets its 0. With a
    // precision of 0 it prints no digit at all. A precision of 5 puts three zeros before 42.
    size_t length = max<size_t>(digits.length(), spec.precision < 0 ? 1 : spec.precision);
    __fmt_pad_out(sink_, spec, prefix, length, [&] {
      sink_.fill('0', length - digits.length());
      digits.write(sink_);
    });
  }

  // Text is padded with blanks only.
  template <class Body>
  void put_field(FormatSpec spec, size_t length, Body body) {
    spec.flags &= ~kZeroPad;
    __fmt_pad_out(sink_, spec, {}, length, body);
  }

  template <class From>
  void put_text(const FormatSpec& spec, const From* text, size_t length) {
    put_field(spec, length, [&] { sink_.put(text, length); });
  }

  template <class From>
  void put_terminated(const FormatSpec& spec, const From* text) {
    put_text(spec, text, spec.precision < 0 ? length_of(text) : length_of(text, spec.precision));
  }

  template <class From>
  void put_character(const FormatSpec& spec, int value) {
    // This already serves when both widths agree; the branches below replace it otherwise. The
    // array is needed because one wide character can become several bytes.
    Char text[MB_LEN_MAX] = {Char(value)};
    size_t length = 1;
    if constexpr (kIsWide<From> && !kIsWide<Char>) {
      mbstate_t state = {};
      length = wcrtomb(text, value, &state);
    } else if constexpr (kIsWide<Char> && !kIsWide<From>) {
      wint_t wide = btowc(value);
      text[0] = wide;
      if (wide == WEOF) length = kInvalid;
    }
    // A character without a counterpart loses its padding as well, since nothing has been written
    // yet.
    if (length == kInvalid) return skip_conversion();
    put_text(spec, text, length);
  }

  template <class From>
  void put_string(const FormatSpec& spec, const From* text) {
    if (!text) return put_terminated(spec, "(null)");
    if constexpr (sizeof(From) == sizeof(Char)) {
      put_terminated(spec, text);
    } else {
      // A dry run gives the length, and keeps a string that cannot be converted out of the output.
      size_t length = transcode(text, spec, [](const Char*, size_t) {});
      // A bad string ends the whole output when it is wide, but only skips this conversion when it
      // is bytes.
      if (length == kInvalid) return kIsWide<Char> ? sink_.abandon() : skip_conversion();
      // The second pass starts from a fresh shift state with the same limits, so it yields exactly
      // the length that the padding was based on.
      put_field(spec, length, [&] {
        transcode(text, spec, [&](const Char* piece, size_t size) { sink_.put(piece, size); });
      });
    }
  }

  Sink<Char>& sink_;
  FormatArguments arguments_;
  const Treatment treatment_;
  int first_failure_ = 0;
};

// Gives the first failure.
template <class Char>
int print(Sink<Char>& sink, const Char* format, va_list arguments, Treatment treatment) {
  Printer<Char> printer(sink, arguments, treatment);
  printer.print(format);
  return printer.first_failure();
}

// The capacity includes the terminator. The count can run past it: "hello" in a capacity of 4
// leaves "hel" and gives -1. A skipped conversion does not show in the result.
template <class Char>
[[gnu::always_inline]] inline int print_to_string(Char* string, size_t capacity, const Char* format,
                                                  va_list arguments, Treatment treatment) {
  if (!string || capacity == 0) return -1;
  Sink<Char> sink(string, capacity);
  print(sink, format, arguments, treatment);
  if (sink.failed()) return -1;
  string[min(sink.count(), capacity - 1)] = '\0';
  return sink.count() < capacity ? sink.count() : -1;
}

template <class Char>
int print_buffered(typename Sink<Char>::Drain* drain, void* target, const Char* format, va_list arguments,
                   Treatment treatment) {
  Char buffer[kBufferLength];
  Sink<Char> sink(buffer, kBufferLength, drain, target);
  int first_failure = print(sink, format, arguments, treatment);
  // What is still in the buffer has to go out before the result is known. A failed flush outranks
  // a skipped conversion, and that outranks the count.
  if (!sink.flush()) return -1;
  return first_failure ? first_failure : sink.count();
}

bool drain_to_stream(void* stream, const char* text, size_t length) {
  return _write_fmt_stream(text, static_cast<FILE*>(stream), length) >= 0;
}

bool drain_to_stream(void* stream, const wchar_t* text, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (_fputwc_core(text[i], static_cast<FILE*>(stream)) == EOF) return false;
  return true;
}

// Success is exactly 0 here, unlike the stream's writer, where any result from 0 up will do.
bool drain_to_console(void*, const char* text, size_t length) { return _write_console(text, length) == 0; }

// Every entry comes here, guarded or not: a signal whose handler jumped out while the stream's lock is held
// would leave it held, and the next call on the stream would wait for ever.
template <class Char>
int print_to_stream(FILE* stream, const Char* format, va_list arguments, Treatment treatment) {
  // Declared before the lock, so that it is destroyed after it and still covers the unlocking.
  Guard guard;
  if (!stream) return fail(ERT_NULLSTREAM, -1);
  kIsWide<Char> ? stream->orient_wide() : stream->orient_bytes();
  StreamLock lock(stream, kIsWide<Char> ? "__wdofmto" : "__dofmto", 479);
  return lock ? print_buffered(drain_to_stream, stream, format, arguments, treatment) : -1;
}

}  // namespace

// Any kind other than a stream or the console means a string of unlimited capacity, so the caller
// must provide enough room.
int __dofmto(TargetKind kind, void* target, const char* format, va_list arguments, Treatment treatment) {
  if (!format) return -1;
  if (kind == kToStream) return print_to_stream(static_cast<FILE*>(target), format, arguments, treatment);
  if (kind == kToConsole) return print_buffered(drain_to_console, nullptr, format, arguments, treatment);
  return print_to_string(static_cast<char*>(target), kUnlimited, format, arguments, treatment);
}

// For a string, the kind carries the negated capacity: -64 stands for 64 wide characters,
// terminator included.
int __wdofmto(int kind, void* target, const wchar_t* format, va_list arguments, Treatment treatment) {
  if (!format) return -1;
  if (kind == kToStream) return print_to_stream(static_cast<FILE*>(target), format, arguments, treatment);
  return print_to_string(static_cast<wchar_t*>(target), -kind, format, arguments, treatment);
}

extern "C" int __format_bounded(char* buffer, unsigned size, const char* format, va_list arguments) {
  return format ? print_to_string(buffer, size, format, arguments, kIeee) : -1;
}
