#include "time/zone.h"

#include "core/anchor.h"
#include "locale/current.h"
#include "time/calendar.h"

char* _tzname[2];
long _timezone;
int _daylight = 1;

namespace {

bool has_daylight_name(const TodObject& zone) { return zone.daylight_name && *zone.daylight_name; }

bool has_rule(const TodObject& zone) {
  return zone.start_month >= 1 && zone.start_month <= 12 && zone.end_month >= 1 && zone.end_month <= 12;
}

// Weeks start on Sunday, so the result can lie outside the month.
int64_t day_of_change(int month, int64_t week, int day, const tm& year) {
  bool leap = is_leap_year(year.tm_year + kTmBaseYear);
  int first = days_before_month(month - 1, leap), last = days_before_month(month, leap) - 1;
  if (week == 0) return first - 1 + int64_t(day);
  if (week > 0) return first + (7 - weekday_of(first, year)) % 7 + 7 * (week - 1) + day;
  return last - weekday_of(last, year) + 7 * (week + 1) + day;
}

struct DaylightBounds {
  int64_t start, end;  // days of the year
};

DaylightBounds __dst_bounds(const TodObject& zone, const tm& year) {
  return {day_of_change(zone.start_month, zone.start_week, zone.start_day, year),
          day_of_change(zone.end_month, zone.end_week, zone.end_day, year)};
}

__qel_llong seconds_west_at(__qel_llong time) {
  const TodObject& zone = *current_locale.tod;
  int64_t offset = standard_offset(zone);
  tm standard;
  break_down(time - offset, standard);
  return daylight_phase(zone, standard) > 0 ? offset - zone.shift : offset;
}

}  // namespace

int standard_offset(const TodObject& zone) {
  constexpr int kMinutesPerDay = kSecondsPerDay / kSecondsPerMinute;
  bool sensible = zone.minutes_west >= -kMinutesPerDay && zone.minutes_west <= kMinutesPerDay;
  return sensible ? zone.minutes_west * kSecondsPerMinute : anchor.fallback_seconds_west;
}

int daylight_shift(const TodObject& zone) {
  return has_daylight_name(zone) && has_rule(zone) ? zone.shift : 0;
}

int daylight_phase(const TodObject& zone, const tm& standard) {
  if (!has_daylight_name(zone)) return kNoDaylightTime;
  if (!has_rule(zone)) return kStandardTime;

  auto [start, end] = __dst_bounds(zone, standard);
  int day = standard.tm_yday, time = seconds_of_day(standard);
  int64_t shift = zone.shift;
  bool between = start <= end ? start < day && day < end : start < day || day < end;
  if (between || (day == start && time >= zone.start_time + shift) ||
      (day == end && time < zone.end_time - shift))
    return kDaylightTime;
  if (day == start && time >= zone.start_time) return kFirstDaylightHour;
  return day == end && time < zone.end_time ? kLastDaylightHour : kStandardTime;
}

// The host shows local time in our zone, whichever that is at the moment. What we read from its clock and
// its files therefore converts back to the true time value.
void time_zone_init() {
  _tzname[0] = _tzname[1] = const_cast<char*>("   ");
  HostSetTimeZone(seconds_west_at);
}
