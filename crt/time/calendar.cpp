#include "time/calendar.h"

namespace {

constexpr int kDaysPerYear = 365;
constexpr int kDaysPer4Years = 4 * kDaysPerYear + 1;
constexpr int kDaysPerCentury = 25 * kDaysPer4Years - 1;
constexpr int kDaysPerCycle = 4 * kDaysPerCentury + 1;
constexpr int kYearsPerCycle = 400;

// A cycle that starts with this year has the extra day of each of its periods in that period's last year.
constexpr int kCycleYear = 1601, kMonday = 1;

constexpr int64_t days_from_cycle_year(int year) {
  int years = year - kCycleYear;
  return int64_t(years) * kDaysPerYear + years / 4 - years / 100 + years / kYearsPerCycle;
}

constexpr int kEpochInCycle = days_from_cycle_year(kEpochYear);

// Takes up to `limit` whole periods out of `day`; the last period may be longer than the others.
int take_periods(int& day, int length, int limit) {
  int count = min(day / length, limit);
  day -= count * length;
  return count;
}

}  // namespace

int days_before_month(int month, bool leap) {
  static constexpr short kCommonYear[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
  return kCommonYear[month] + (leap && month >= 2);
}

int64_t days_before_year(int year) { return days_from_cycle_year(year) - kEpochInCycle; }

void break_down(int64_t seconds, tm& record) {
  int64_t days = floor_div(seconds, kSecondsPerDay);
  int time_of_day = seconds - days * kSecondsPerDay;
  record.tm_hour = time_of_day / kSecondsPerHour;
  record.tm_min = time_of_day / kSecondsPerMinute % 60;
  record.tm_sec = time_of_day % kSecondsPerMinute;

  int cycles = floor_div(days + kEpochInCycle, kDaysPerCycle);
  int day = days + kEpochInCycle - int64_t(cycles) * kDaysPerCycle;
  record.tm_wday = (day + kMonday) % 7;  // a cycle is a whole number of weeks

  int year = kCycleYear;
  year += 100 * take_periods(day, kDaysPerCentury, 3);
  year += 4 * take_periods(day, kDaysPer4Years, 24);
  year += take_periods(day, kDaysPerYear, 3);
  record.tm_year = cycles * kYearsPerCycle + year - kTmBaseYear;
  record.tm_yday = day;

  bool leap = is_leap_year(year);
  record.tm_mon = day / 32;  // the month or the one before it
  if (day >= days_before_month(record.tm_mon + 1, leap)) ++record.tm_mon;
  record.tm_mday = day - days_before_month(record.tm_mon, leap) + 1;
}
