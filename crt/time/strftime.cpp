// Times as text.
#include <stdlib.h>
#include <string.h>

#include "time/calendar.h"
#include "time/formats.h"
#include "time/methods.h"

namespace {

constexpr size_t kExpansionSize = 200;
constexpr int kSunday = 0, kMonday = 1, kThursday = 4;

// The days of this week that lie before today.
int days_into_week(const tm& time, int first_weekday) {
  return floor_mod(time.tm_wday % 7 - first_weekday, 7);
}

// Week 1 starts on the year's first such weekday.
int week_of_year(const tm& time, int first_weekday) {
  return (int64_t(time.tm_yday) + 7 - days_into_week(time, first_weekday)) / 7;
}

// A week belongs to the year that holds its Thursday.
int iso_week(const tm& time) {
  auto length_of_year = [&](int later) {
    return 365 + is_leap_year(int64_t(time.tm_year) + kTmBaseYear + later);
  };
  int64_t thursday = int64_t(time.tm_yday) - days_into_week(time, kMonday) + (kThursday - kMonday);
  if (thursday >= length_of_year(0)) return 1;
  return (thursday < 0 ? thursday + length_of_year(-1) : thursday) / 7 + 1;
}

struct Number {
  int64_t value;  // a field plus its base does not always fit an int
  int width;      // 0 when the conversion is not a number
};

int64_t plus(int field, int more) { return int64_t(field) + more; }

// Divides in 32 bits where the year fits them.
int64_t century_of(const tm& time) {
  int64_t year = plus(time.tm_year, kTmBaseYear);
  return year == int(year) ? int(year) / 100 : year / 100;
}

Number number_of(char conversion, const tm& time) {
  switch (conversion) {
    case 'C': return {century_of(time), 2};
    case 'd':
    case 'e': return {time.tm_mday, 2};
    case 'H': return {time.tm_hour, 2};
    case 'I': return {time.tm_hour % 12 ?: 12, 2};
    case 'j': return {plus(time.tm_yday, 1), 3};
    case 'm': return {plus(time.tm_mon, 1), 2};
    case 'M': return {time.tm_min, 2};
    case 'S': return {time.tm_sec, 2};
    case 'u': return {time.tm_wday ?: 7, 1};
    case 'U': return {week_of_year(time, kSunday), 2};
    case 'V': return {iso_week(time), 2};
    case 'w': return {time.tm_wday, 1};
    case 'W': return {week_of_year(time, kMonday), 2};
    case 'y': return {time.tm_year, 2};
    case 'Y': return {plus(time.tm_year, kTmBaseYear), 4};
    default: return {};
  }
}

constexpr int kMostDigits = 4;

// Exactly `width` digits, at most kMostDigits: the lowest. A value beyond an int is first cut to those, so
// that the common case divides in 32 bits.
char* __strftime_digits(int64_t value, int width, char* buffer) {
  constexpr int kBeyondMostDigits = 10'000;
  int low = value == int(value) ? int(value) : floor_mod(value, kBeyondMostDigits);
  buffer[width] = 0;
  for (; width--; low = floor_div(low, 10)) buffer[width] = '0' + floor_mod(low, 10);
  return buffer;
}

template <size_t N>
const char* name_at(const char* const (&names)[N], unsigned index) {
  return index < N ? names[index] : "?";
}

// The record's year and month, with their bases, may lie beyond an int.
struct RecordDate {
  int64_t year, month;
  int day;
};

template <class Date, class Other>
bool is_before(const Date& a, const Other& b) {
  if (a.year != b.year) return a.year < b.year;
  return a.month != b.month ? a.month < b.month : a.day < b.day;
}

// Finds the first era that holds the date. An era's years begin on the anniversaries of its start.
bool __strftime_era(const TimeObject& names, const tm& time, Era& era, int64_t& year) {
  RecordDate date = {plus(time.tm_year, kTmBaseYear), plus(time.tm_mon, 1), time.tm_mday};
  for (const char* rules = names.era; next_era(rules, era);) {
    if (is_before(date, era.start) || (!era.open_ended && is_before(era.end, date))) continue;
    year = era.counts_down ? era.end.year - date.year : date.year - era.start.year + max(era.offset, 0);
    year -= is_before(date, RecordDate{date.year, era.start.month, era.start.day});
    return true;
  }
  return false;
}

// Writes one format into one buffer. Each conversion gives false when there is no such conversion.
class Formatter {
 public:
  Formatter(const TimeObject& names, const TodObject& zone, const tm& time, unsigned guard)
      : names_(names), zone_(zone), time_(time), guard_(guard) {}

  // Gives 0 when the text does not fit; what does is terminated all the same.
  size_t __strftime_core(char* buffer, size_t size, const char* format) {
    if (size == 0) return 0;
    next_ = buffer;
    room_ = size - 1;
    while (*format && !full_) format += step(format);
    *next_ = 0;
    return full_ ? 0 : next_ - buffer;
  }

 private:
  // Gives the bytes of the format that it has used.
  int step(const char* format) {
    if (*format == '%') {
      if (format[1] == 'E' && era_conversion(format[2])) return 3;
      if (format[1] == 'O' && alternative_conversion(format[2])) return 3;
      if (plain_conversion(format[1])) return 2;
    }
    bool pair = *format > 0x7F && mblen(format, _mb_cur_max) == 2;
    if (pair && room_ < 2) full_ = true;
    put(format[0]);
    if (pair) put(format[1]);
    return 1 + pair;
  }

  void put(char c) {
    if (room_ == 0) full_ = true;
    if (full_) return;
    *next_++ = c;
    --room_;
  }

  bool put(const char* text) {
    while (text && *text && !full_) put(*text++);
    return true;
  }

  bool plain_conversion(char conversion) {
    if (Number number = number_of(conversion, time_); number.width) {
      char digits[kMostDigits + 1];
      __strftime_digits(number.value, number.width, digits);
      if (conversion == 'e' && *digits == '0') *digits = ' ';
      return put(digits);
    }
    switch (conversion) {
      case 'a': return put(name_at(names_.abbrev_day_names, time_.tm_wday));
      case 'A': return put(name_at(names_.day_names, time_.tm_wday));
      case 'b':
      case 'h': return put(name_at(names_.abbrev_month_names, time_.tm_mon));
      case 'B': return put(name_at(names_.month_names, time_.tm_mon));
      case 'p': return put(time_.tm_hour > 11 ? names_.pm_string : names_.am_string);
      case 'Z': return put(time_.tm_isdst ? zone_.daylight_name : zone_.standard_name);
      case 'n': return put("\n");
      case 't': return put("\t");
      case '%': return put("%");
      default: return expand(expansion_of(names_, conversion, false));
    }
  }

  bool expand(const Expansion& expansion) {
    if (!expansion.format) return false;
    if (guard_ & expansion.guard) return true;
    char text[kExpansionSize];
    size_t length = Formatter(names_, zone_, time_, guard_ | expansion.guard)
                        .__strftime_core(text, sizeof text, expansion.format);
    return (length || expansion.guard != kInEraYear) && put(text);
  }

  bool era_conversion(char conversion) {
    if (conversion != 'C' && conversion != 'y' && conversion != 'Y')
      return expand(expansion_of(names_, conversion, true));
    if (is_empty(names_.era)) return plain_conversion(conversion);

    Era era;
    int64_t year;
    bool found = __strftime_era(names_, time_, era, year);
    if (conversion == 'C') return found && put(era.name);
    char digits[24];
    if (conversion == 'y') return found && put(_lltoa(year, digits, 10));
    if (!is_empty(names_.era_year_format)) return expand({names_.era_year_format, kInEraYear});
    return found ? expand({era.format, kInEraYear}) : plain_conversion('Y');
  }

  bool alternative_conversion(char conversion) {
    if (!conversion || !strchr("deHImMSuUVwWy", conversion)) return false;
    int64_t value = number_of(conversion, time_).value;
    if (value < 0 || value >= names_.alt_digit_count) return plain_conversion(conversion);
    const char* zero = names_.alt_digits[0];
    if (value < 10 && conversion == 'd') put(is_empty(zero) ? " " : zero);
    if (value < 10 && conversion == 'e') put(' ');
    return put(names_.alt_digits[value]);
  }

  const TimeObject& names_;
  const TodObject& zone_;
  const tm& time_;
  unsigned guard_;
  char* next_;
  size_t room_;
  bool full_ = false;
};

}  // namespace

// The zone is only read: the caller took it before the call, and storing it back as the current one would
// undo a switch of the time zone that another thread made meanwhile.
size_t __C_strftime(const TimeObject* names, const TodObject* zone, char* buffer, size_t size,
                    const char* format, const tm* time) {
  return Formatter(*names, *zone, *time, 0).__strftime_core(buffer, size, format);
}
