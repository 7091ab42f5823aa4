// The built-in strfmon method.
#include <stdarg.h>
#include <stdlib.h>

#include "format/characters.h"
#include "format/float_digits.h"
#include "format/grouping.h"
#include "format/strings.h"
#include "locale/c_locale.h"

namespace {

constexpr unsigned kDefaultPlaces = 2;

// The caller's buffer, short of the terminator's place. Once something has not fitted, nothing does.
class Output {
 public:
  Output(char* buffer, size_t room) : next_(buffer), room_(room) {}

  bool failed() const { return failed_; }
  char* position() const { return next_; }

  bool has_room(size_t length) {
    if (length > room_) failed_ = true;
    return !failed_;
  }

  void put(const char* text, size_t length) {
    if (has_room(length)) copy_units(claim(length), text, length);
  }
  void put(const char* text) { put(text, strlen(text)); }
  void put(char c) { put(&c, 1); }

  // Brings what has been written since `start` to the width.
  void pad(char* start, size_t width, bool on_the_right) {
    size_t length = next_ - start, padding = width - length;
    if (width <= length || !has_room(padding)) return;
    claim(padding);
    if (!on_the_right) memmove(start + padding, start, length);
    fill_bytes(on_the_right ? start + length : start, ' ', padding);
  }

 private:
  char* claim(size_t length) {
    room_ -= length;
    next_ += length;
    return next_ - length;
  }

  char* next_;
  size_t room_;
  bool failed_ = false;
};

struct MoneySpec {
  const char* fill = " ";
  int fill_length = 1;  // negative for a character that is not valid
  bool ungrouped, sign_form, credit_form, parentheses_form, no_currency, left_justify;
  unsigned width, left_precision, places;
  const char* currency;  // null unless the conversion is i or n
};

// Starts after the %, and stops at the conversion character.
MoneySpec parse_spec(const MonetaryObject& money, const char*& format) {
  MoneySpec spec = {};
  for (; *format && strchr("=^+C(!-", *format); ++format) {
    switch (*format) {
      case '^': spec.ungrouped = true; break;
      case '+': spec.sign_form = true; break;
      case 'C': spec.credit_form = true; break;
      case '(': spec.parentheses_form = true; break;
      case '!': spec.no_currency = true; break;
      case '-': spec.left_justify = true; break;
      case '=':
        spec.fill = format + 1;
        spec.fill_length = mblen(spec.fill, MB_CUR_MAX);
        if (spec.fill_length < 0) return spec;
        format += spec.fill_length;
    }
  }
  spec.width = read_count(format);
  if (*format == '#') spec.left_precision = read_count(++format);
  bool has_places = *format == '.';
  if (has_places) spec.places = read_count(++format);
  if (*format != 'i' && *format != 'n') return spec;

  spec.currency = *format == 'i' ? money.int_curr_symbol : money.currency_symbol;
  int8_t places = *format == 'i' ? money.int_frac_digits : money.frac_digits;
  if (!has_places) spec.places = places < 0 ? kDefaultPlaces : places;
  return spec;
}

// Values of a sign position that are not simply a place for the sign.
constexpr unsigned kParentheses = 0, kCreditSuffix = 5;

// Layouts by cs_precedes (0, 1, not available) and sign position. $ is the currency symbol, - the sign and
// V the value; 1 and 2 are blanks that appear under that value of sep_by_space.
constexpr const char* kLayouts[3][kCreditSuffix + 1] = {
    {"V12$", "-V12$", "V1$2-", "V1-2$", "V1$2-", "V12$"},
    {"$1V", "-2$1V", "$1V2-", "-2$1V", "$2-1V", "$1V"},
    {"V", "-V", "V-", "V", "V", "V"},
};

// One conversion.
class Amount {
 public:
  Amount(const MonetaryObject& money, const MoneySpec& spec, const BinaryFloat& value, Output& out)
      : money_(money),
        spec_(spec),
        value_(value),
        out_(out),
        negative_(value.negative && value.kind != BinaryFloat::kZero &&
                  value.kind != BinaryFloat::kNotANumber),
        sign_position_(negative_ ? money.n_sign_posn : money.p_sign_posn) {}

  void __strfmon_value() {
    char* start = out_.position();
    bool placed_sign = sign_position_ > kParentheses && sign_position_ < kCreditSuffix;
    bool has_parentheses = *money_.mon_left_paren && *money_.mon_right_paren;
    if (spec_.sign_form) {
      placed_sign ? __strfmon_layout() : write_bare();
    } else if (spec_.credit_form) {
      after_number_ = negative_ ? money_.mon_debit_sign : money_.mon_credit_sign;
      *after_number_ ? __strfmon_layout() : write_with_minus();
    } else if (spec_.parentheses_form) {
      negative_&& has_parentheses ? write_in_parentheses() : write_with_minus();
    } else if (sign_position_ == kParentheses) {
      has_parentheses ? write_in_parentheses() : write_with_minus();
    } else if (sign_position_ == kCreditSuffix) {
      after_number_ = negative_ ? money_.mon_credit_sign : money_.mon_debit_sign;
      *after_number_ ? __strfmon_layout() : write_with_minus();
    } else {
      sign_position_ < kCreditSuffix ? __strfmon_layout() : write_bare();
    }
    out_.pad(start, spec_.width, spec_.left_justify);
  }

 private:
  // For a locale that does not say where the sign goes.
  void write_bare() {
    if (negative_) out_.put('-');
    write_number();
  }

  // For a form that the locale gives no text for a debit: a minus sign in front of the number shows it, and
  // the currency symbol keeps its place.
  void write_with_minus() {
    if (negative_) before_number_ = "-";
    __strfmon_layout();
  }

  void write_in_parentheses() {
    if (sign_position_ != kParentheses) {
      before_number_ = money_.mon_left_paren;
      after_number_ = money_.mon_right_paren;
      return __strfmon_layout();
    }
    out_.put(money_.mon_left_paren);
    __strfmon_layout();
    out_.put(money_.mon_right_paren);
  }

  void __strfmon_layout() {
    if (negative_)
      __strfmon_place(money_.n_cs_precedes, money_.n_sep_by_space, money_.negative_sign);
    else
      __strfmon_place(money_.p_cs_precedes, money_.p_sep_by_space, money_.positive_sign);
  }

  void __strfmon_place(unsigned cs_precedes, unsigned sep_by_space, const char* sign) {
    const char* layout =
        sign_position_ > kCreditSuffix ? "V" : kLayouts[min(cs_precedes, 2u)][sign_position_];
    for (; *layout; ++layout) {
      if (*layout == 'V') {
        write_number();
      } else if (*layout == '-') {
        if (!spec_.credit_form && !spec_.parentheses_form) out_.put(sign);
      } else if (!spec_.no_currency) {
        if (*layout == '$') out_.put(spec_.currency);
        if (digit_value(*layout) == sep_by_space) out_.put(' ');
      }
    }
  }

  void write_number() {
    out_.put(before_number_);
    if (!value_.is_finite())
      out_.put(special_text(value_));
    else if (out_.has_room(max(spec_.places, spec_.left_precision)))
      write_digits();
    out_.put(after_number_);
  }

  void write_digits() {
    char buffer[kMostDigits + 1];
    DecimalDigits number = __ld_to_digits(value_, min<unsigned>(spec_.places, INT_MAX), kMostDigits, buffer);
    // Digits are counted from the first after the point, and are zeros outside of those generated.
    auto digit = [&](int place) {
      unsigned index = unsigned(number.exponent) + place;
      return index < unsigned(number.length) ? number.digits[index] : '0';
    };

    const char* sizes = spec_.ungrouped || !*money_.mon_thousands_sep ? "" : money_.mon_grouping;
    size_t whole = max(number.exponent, 1), left = max(whole, spec_.left_precision);
    while (left) {
      for (size_t end = left - leading_group(sizes, left); left > end; --left)
        left > whole ? put_fill() : out_.put(digit(-left));
      if (left) left < whole || *spec_.fill == '0' ? out_.put(money_.mon_thousands_sep) : put_fill();
    }

    if (spec_.places == 0) return;
    out_.put(*money_.mon_decimal_point ? money_.mon_decimal_point : current_locale.numeric->decimal_point);
    for (unsigned place = 0; place < spec_.places; ++place) out_.put(digit(place));
  }

  void put_fill() { out_.put(spec_.fill, spec_.fill_length); }

  const MonetaryObject& money_;
  const MoneySpec& spec_;
  const BinaryFloat value_;
  Output& out_;
  const bool negative_;
  const unsigned sign_position_;
  const char *before_number_ = "", *after_number_ = "";
};

}  // namespace

int __C_strfmon(const MonetaryObject* money, char* buffer, size_t size, const char* format,
                va_list arguments) {
  if (!money || !buffer || !format || size == 0) return -1;
  Output out(buffer, min<size_t>(size - 1, INT_MAX));
  while (*format && !out.failed()) {
    if (*format != '%') {
      size_t length = mblen(format, MB_CUR_MAX) == 2 ? 2 : 1;
      out.put(format, length);
      format += length;
      continue;
    }
    const char* conversion = ++format;
    MoneySpec spec = parse_spec(*money, conversion);
    if (spec.fill_length < 0) return -1;
    if (spec.currency)
      Amount(*money, spec, unpack(va_arg(arguments, uint64_t)), out).__strfmon_value();
    else
      out.put('%');
    // The rest of what is no conversion is ordinary text.
    if (spec.currency || *conversion == '%') format = conversion + 1;
  }
  *out.position() = '\0';
  return out.failed() ? -1 : out.position() - buffer;
}
