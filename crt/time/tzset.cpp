// TZ is  std[offset[dst[rule]]]  where the names have three characters, the offset is [+|-]hh[:mm[:ss]] west
// of UTC, and the rule is  ,month,week,day,time  for the start, the same for the end, and  ,shift.
// Whatever precedes a fault in it takes effect.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "format/strings.h"
#include "locale/c_locale.h"
#include "locale/current.h"
#include "time/calendar.h"

namespace {

constexpr size_t kNameLength = 3, kNameSize = 128;

char standard_name[kNameSize], daylight_name[kNameSize];

constinit TodObject zone = {
    .header = LOADABLE_OBJECT_HEADER(OBJECT_TOD),
    .init = copy_nothing,
    .standard_name = standard_name,
    .daylight_name = daylight_name,
    .universal_name = "UTC",
};

bool take(const char*& text, char wanted) {
  if (*text != wanted) return false;
  ++text;
  return true;
}

char* take_name(const char*& text, char* name) {
  size_t length = length_of(text, kNameLength);
  copy_units(name, text, length)[length] = 0;
  text += length;
  return name;
}

// Modulo 2^32. No digits give 0.
unsigned __tzset_number(const char*& text) {
  bool negative = take(text, '-');
  if (!negative) take(text, '+');
  unsigned value = 0;
  while (isdigit(*text)) value = value * 10 + (*text++ - '0');
  return negative ? -value : value;
}

void take_offset(const char*& text) {
  unsigned sign = take(text, '-') ? -1 : 1;
  unsigned minutes = 60 * __tzset_number(text), seconds = 0;
  if (take(text, ':')) minutes += __tzset_number(text);
  if (take(text, ':')) seconds = __tzset_number(text);
  zone.minutes_west = sign * (minutes + int(seconds + 30) / kSecondsPerMinute);
  _timezone = sign * (minutes * kSecondsPerMinute + seconds);
}

bool take_field(const char*& text, int& field) {
  if (!take(text, ',')) return false;
  while (isspace(*text)) ++text;
  field = __tzset_number(text);
  return true;
}

bool take_change(const char*& text, int& month, int& week, int& day, int& time) {
  if (!take_field(text, month) || !take_field(text, week) || !take_field(text, day) ||
      !take_field(text, time))
    return false;
  if (month < 1 || month > 12 || week < -4 || week > 4) return false;
  return week == 0 ? day >= 1 && day <= 31 : day >= 0 && day <= 6;
}

void set_rule(const char* text) {
  TodObject next = zone;
  if (take_change(text, next.start_month, next.start_week, next.start_day, next.start_time) &&
      take_change(text, next.end_month, next.end_week, next.end_day, next.end_time) &&
      take_field(text, next.shift) && !*text)
    zone = next;
}

}  // namespace

extern "C" void _tzset() {
  current_locale.tod = &zone;
  const char* text = getenv("TZ");
  if (!text || !*text) {
    strcpy(standard_name, c_tod.standard_name);
    strcpy(daylight_name, c_tod.daylight_name);
    _timezone = zone.minutes_west = 0;
    _daylight = 1;
    return;
  }
  if (strlen(text) < kNameLength) return;

  _tzname[0] = take_name(text, standard_name);
  take_offset(text);
  _daylight = *text != 0;
  _tzname[1] = take_name(text, daylight_name);
  if (!_daylight) _tzname[1] = const_cast<char*>("");
  set_rule(text);
}
