// What the output conversions share: padding, signs and grouped digits.
#pragma once

#include <locale.h>

#include "format/format_spec.h"
#include "format/grouping.h"
#include "format/sink.h"

// A sign or 0x.
struct Prefix {
  char text[2];
  uint8_t length;
};

// A plus wins over a blank when both flags are set. With neither, the length of 0 keeps the blank
// in the text from being written.
inline Prefix sign_prefix(const FormatSpec& spec, bool negative) {
  if (negative) return {{'-'}, 1};
  return {{spec.flags & kPlusSign ? '+' : ' '}, (spec.flags & (kPlusSign | kBlankSign)) != 0};
}

// Writes the prefix and the `length` characters that `body` puts, padded to the width.
template <class Char, class Body>
[[gnu::always_inline]] inline void __fmt_pad_out(Sink<Char>& sink, const FormatSpec& spec, Prefix prefix,
                                                 size_t length, Body body) {
  length += prefix.length;
  // Compared before subtracting, since the unsigned difference would wrap for a field longer than
  // its width.
  size_t padding = spec.width > length ? spec.width - length : 0;
  if (!sink.expect(length + padding)) return;
  // Left justification overrides zero padding, because with both flags set the style equals
  // neither 0 nor kZeroPad. Zeros go between prefix and body: a minus and 42 in width 6 give
  // -00042.
  unsigned style = spec.flags & (kLeftJustify | kZeroPad);
  if (style == 0) sink.fill(' ', padding);
  if (prefix.length) sink.put(prefix.text[0]);
  if (prefix.length > 1) sink.put(prefix.text[1]);
  if (style == kZeroPad) sink.fill('0', padding);
  body();
  if (style & kLeftJustify) sink.fill(' ', padding);
}

// The digits before a point: some that are given, then zeros; grouped by the locale where that is asked for.
template <class Char>
class WholeDigits {
 public:
  // Only the pointer is kept, so the digits must stay in place until write.
  [[gnu::always_inline]] WholeDigits(const char* digits, size_t given, size_t zeros, bool grouped)
      : digits_(digits), given_(given), zeros_(zeros), length_(given + zeros) {
    if (grouped) __group_digits();
  }

  size_t length() const { return length_; }

  [[gnu::always_inline]] void write(Sink<Char>& sink) const {
    if (sizes_) return write_groups(sink);
    sink.put(digits_, given_);
    sink.fill('0', zeros_);
  }

 private:
  static constexpr size_t kLongestWideSeparator = 8;

  // On either early return sizes_ stays null, and write then puts the digits ungrouped.
  [[gnu::noinline]] void __group_digits() {
    const lconv* conventions = localeconv();
    if (!conventions) return;
    const char* separator = conventions->thousands_sep;
    if constexpr (kIsWide<Char>) {
      mbstate_t state = {};
      separator_ = widened_;
      // The conversion moves the local pointer, not the locale's. A separator that fills the array
      // gets no terminator, so its length is kept.
      separator_length_ = mbsrtowcs(widened_, &separator, count_of(widened_), &state);
      if (separator_length_ == size_t(-1)) return;
    } else {
      separator_ = separator;
      separator_length_ = strlen(separator);
    }
    sizes_ = conventions->grouping;
    // length_ is still the bare digit count here: 7 digits in threes with a one-character
    // separator become 7 + 2 = 9.
    length_ += separator_count(sizes_, length_) * separator_length_;
  }

  [[gnu::noinline]] void write_groups(Sink<Char>& sink) const {
    // Groups run from the left, the odd one first: 1234567 in threes is written as 1, 234, 567.
    for (size_t done = 0, count = given_ + zeros_; done < count;) {
      if (done) sink.put(separator_, separator_length_);
      for (size_t end = done + leading_group(sizes_, count - done); done < end; ++done)
        sink.put(done < given_ ? digits_[done] : '0');
    }
  }

  const char* digits_;
  size_t given_, zeros_, length_;
  // Doubles as the flag for grouping; the separator fields are set whenever it is not null.
  const char* sizes_ = nullptr;
  const Char* separator_;
  size_t separator_length_;
  // separator_ points in here for wide output, so a copy of the object would still refer to the
  // original.
  wchar_t widened_[kLongestWideSeparator];
};
