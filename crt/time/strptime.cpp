// Times from text. Each step gives whether the text matched; fields that it has written stay either way.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "locale/current.h"
#include "time/calendar.h"
#include "time/formats.h"
#include "time/methods.h"

namespace {

constexpr int kNone = -1;

void skip_space(const char*& text) {
  while (isspace(*text)) ++text;
}

// Whether the text starts with the name, without regard to case.
bool __strptime_match_name(const char* text, const char* name) {
  while (*name) {
    if (_mb_cur_max == 1) {
      if (tolower(*text++) != tolower(*name++)) return false;
      continue;
    }
    wchar_t ours, theirs;
    int length = mbtowc(&ours, name, _mb_cur_max);
    if (length <= 0 || mbtowc(&theirs, text, _mb_cur_max) != length || towlower(ours) != towlower(theirs))
      return false;
    name += length;
    text += length;
  }
  return true;
}

// The longest of the names offered that the text starts with; of equals, the first.
struct LongestName {
  void offer(const char* name, int its_value) {
    size_t its_length = name ? strlen(name) : 0;
    if (its_length <= length || !__strptime_match_name(text, name)) return;
    length = its_length;
    value = its_value;
  }

  const char* text;
  size_t length = 0;
  int value = kNone;
};

enum class Marker { kAbsent, kMorning, kAfternoon };

// Copying one saves the state of the parse.
class Parser {
 public:
  Parser(const TimeObject& names, const char* text, tm& time) : names_(&names), text_(text), time_(&time) {}

  const char* position() const { return text_; }

  bool __strptime_core(const char* format) {
    for (skip_space(format); *format; skip_space(format)) {
      if (!*text_) return false;
      char first = *format++;
      if (first != '%') {
        skip_space(text_);
        if (!take(first)) return false;
        continue;
      }
      char modifier = *format == 'E' || *format == 'O' ? *format++ : 0;
      if (!*format || !conversion(modifier, *format++)) return false;
    }
    return true;
  }

 private:
  bool take(char wanted) {
    if (*text_ != wanted) return false;
    ++text_;
    return true;
  }

  bool take_name(const char* name) {
    if (!name || !__strptime_match_name(text_, name)) return false;
    text_ += strlen(name);
    return true;
  }

  template <int N>
  int take_longest(const char* const (&full)[N], const char* const (&abbreviated)[N]) {
    LongestName best = {text_};
    for (int i = 0; i < N; ++i) {
      best.offer(full[i], i);
      best.offer(abbreviated[i], i);
    }
    text_ += best.length;
    return best.value;
  }

  bool take_space_through(char last) {
    while (*text_ != last && isspace(*text_)) ++text_;
    return take(last);
  }

  bool conversion(char modifier, char letter) {
    if (!modifier && letter == '%') return take('%');
    if (!modifier && (letter == 'n' || letter == 't')) return take_space_through(letter == 'n' ? '\n' : '\t');
    if (modifier == 'O') return alternative_conversion(letter);
    if (Expansion expansion = expansion_of(*names_, letter, modifier); expansion.format)
      return expand(expansion);
    skip_space(text_);
    return modifier ? era_conversion(letter) : plain_conversion(letter);
  }

  bool expand(const Expansion& expansion) {
    if (guard_ & expansion.guard) return true;
    guard_ |= expansion.guard;
    bool matched = __strptime_core(expansion.format);
    guard_ &= ~expansion.guard;
    return matched;
  }

  bool plain_conversion(char letter) {
    switch (letter) {
      case 'a':
      case 'A': return store('w', take_longest(names_->day_names, names_->abbrev_day_names));
      case 'b':
      case 'B':
      case 'h': return store('m', take_longest(names_->month_names, names_->abbrev_month_names) + 1);
      case 'p': return take_marker();
      case 'Z': return take_zone_name();
      default: return store(letter, take_number(text_));
    }
  }

  bool alternative_conversion(char letter) {
    if (!strchr("deHImMSuUwWy", letter)) return false;
    skip_space(text_);
    LongestName best = {text_};
    for (int i = 0; i < names_->alt_digit_count; ++i) best.offer(names_->alt_digits[i], i);
    if (best.value == kNone) return plain_conversion(letter);
    text_ += best.length;
    return store(letter == 'u' && best.value == 0 ? 'w' : letter, best.value);
  }

  // The range and the effect of each numeric conversion.
  bool store(char letter, int value) {
    auto within = [value](int low, int high) { return value >= low && value <= high; };
    switch (letter) {
      case 'C': return within(1, 99) && set_century(value);
      case 'd':
      case 'e': return within(1, 31) && set_date_field(time_->tm_mday, value, kDayKnown);
      case 'H': return within(0, marker_ == Marker::kMorning ? 11 : 23) && set_hour(value);
      case 'I': return within(1, 12) && set_hour(value);
      case 'j': return within(1, 366) && set(time_->tm_yday, value - 1);
      case 'm': return within(1, 12) && set_date_field(time_->tm_mon, value - 1, kMonthKnown);
      case 'M': return within(0, 59) && set(time_->tm_min, value);
      case 'S': return within(0, 61) && set(time_->tm_sec, value);
      case 'u': return within(1, 7) && set(time_->tm_wday, value % 7);
      case 'U':
      case 'W': return within(0, 53);
      case 'w': return within(0, 6) && set(time_->tm_wday, value);
      case 'y': return within(0, 99) && set_year_in_century(value);
      case 'Y': return within(0, 9999) && set_year(value);
      default: return false;
    }
  }

  static bool set(int& field, int value) {
    field = value;
    return true;
  }

  // ---- The date ----

  enum : unsigned { kYearKnown = 1, kMonthKnown = 2, kDayKnown = 4, kDateKnown = 7 };

  bool set_date_field(int& field, int value, unsigned known) {
    field = value;
    known_ |= known;
    if (known_ == kDateKnown) __strptime_yday();
    return true;
  }

  void __strptime_yday() {
    bool leap = is_leap_year(int64_t(time_->tm_year) + kTmBaseYear);
    time_->tm_yday = days_before_month(time_->tm_mon, leap) + time_->tm_mday - 1;
    known_ = 0;
  }

  bool set_year(int year) { return set_date_field(time_->tm_year, year - kTmBaseYear, kYearKnown); }

  // A century alone is added to whatever year of the century the caller has put in the record.
  bool set_century(int century) {
    century_ = century;
    if (year_in_century_ != kNone) return set_year(100 * century + year_in_century_);
    return set(time_->tm_year, unsigned(time_->tm_year) + 100 * century - kTmBaseYear);
  }

  bool set_year_in_century(int year) {
    constexpr int kFirstOfOldCentury = 69;
    year_in_century_ = year;
    return set_year(100 * (century_ != kNone ? century_ : year < kFirstOfOldCentury ? 20 : 19) + year);
  }

  // ---- The time of day. The hour and its marker come in either order. ----

  bool set_hour(int hour) {
    time_->tm_hour = hour;
    if (marker_ != Marker::kAbsent) return apply_marker();
    hour_read_ = true;
    return true;
  }

  bool take_marker() {
    if (take_name(names_->am_string))
      marker_ = Marker::kMorning;
    else if (take_name(names_->pm_string))
      marker_ = Marker::kAfternoon;
    else
      return false;
    return !hour_read_ || apply_marker();
  }

  bool apply_marker() {
    bool afternoon = marker_ == Marker::kAfternoon;
    marker_ = Marker::kAbsent;
    if (time_->tm_hour > 12) return afternoon;
    return set(time_->tm_hour, time_->tm_hour % 12 + (afternoon ? 12 : 0));
  }

  bool take_zone_name() {
    const TodObject& zone = *current_locale.tod;
    if (!is_empty(zone.standard_name) && take_name(zone.standard_name)) return set(time_->tm_isdst, 0);
    return !is_empty(zone.daylight_name) && take_name(zone.daylight_name) && set(time_->tm_isdst, 1);
  }

  // ---- Eras. The name and the year come in either order. ----

  bool era_conversion(char letter) {
    if (letter != 'C' && letter != 'y' && letter != 'Y') return false;
    if (is_empty(names_->era)) return plain_conversion(letter);
    if (letter == 'C') return take_era_name();
    if (letter == 'Y') return guard_ & kInEraYear || take_full_era_year();
    era_year_ = take_number(text_);
    return era_year_ != kNone && era_year_ != kTooLarge && (!era_matched_ || apply_era_year());
  }

  bool take_era_name() {
    for (const char* rules = names_->era; next_era(rules, era_);) {
      if (!take_name(era_.name)) continue;
      era_matched_ = true;
      return era_year_ == kNone || apply_era_year() || __strptime_core("%C");
    }
    return false;
  }

  bool take_full_era_year() {
    Era era;
    for (const char* rules = names_->era; next_era(rules, era) && era.has_format;) {
      Parser attempt = *this;
      if (!attempt.expand({era.format, kInEraYear})) continue;
      // A format may spell out its era's name in place of %EC.
      if (!attempt.era_matched_ && attempt.era_year_ != kNone) {
        attempt.era_ = era;
        if (!attempt.apply_era_year()) continue;
      }
      *this = attempt;
      return true;
    }
    return false;
  }

  bool apply_era_year() {
    int year = era_.counts_down ? era_.end.year - era_year_ : era_year_ + era_.start.year - era_.offset;
    era_year_ = kNone;
    bool beyond = era_.counts_down ? era_.start.year < year : !era_.open_ended && year > era_.end.year;
    return !beyond && set_year(year);
  }

  const TimeObject* names_;
  const char* text_;
  tm* time_;
  unsigned guard_ = 0, known_ = 0;
  int century_ = kNone, year_in_century_ = kNone;
  Marker marker_ = Marker::kAbsent;  // one that waits for its hour
  bool hour_read_ = false;
  bool era_matched_ = false;
  int era_year_ = kNone;  // one that waits for its era
  Era era_;
};

}  // namespace

char* __C_strptime(const TimeObject* names, const char* text, const char* format, tm* time) {
  Parser parser(*names, text, *time);
  return parser.__strptime_core(format) ? const_cast<char*>(parser.position()) : nullptr;
}
