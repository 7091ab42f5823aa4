// The Gregorian calendar, extended to every year. Days and seconds count from 1970-01-01 00:00:00.
#pragma once

#include <time.h>

constexpr int kSecondsPerMinute = 60, kSecondsPerHour = 3600, kSecondsPerDay = 86400;
constexpr int kTmBaseYear = 1900, kEpochYear = 1970;

// The remainder that is never negative, and the quotient that goes with it.
template <class Int>
constexpr int floor_mod(Int value, int divisor) {
  int remainder = value % divisor;
  return remainder < 0 ? remainder + divisor : remainder;
}

template <class Int>
constexpr Int floor_div(Int value, int divisor) {
  return value / divisor - (value % divisor < 0);
}

constexpr bool is_leap_year(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// `month` is 0 to 12.
int days_before_month(int month, bool leap);
// For 1970 and later.
int64_t days_before_year(int year);

// Fills every field but tm_isdst. The year must fit an int.
void break_down(int64_t seconds, tm& record);

inline int seconds_of_day(const tm& record) {
  return record.tm_hour * kSecondsPerHour + record.tm_min * kSecondsPerMinute + record.tm_sec;
}

// The weekday of a day of the record's year.
inline int weekday_of(int day_of_year, const tm& record) {
  return floor_mod(record.tm_wday % 7 - record.tm_yday % 7 + day_of_year, 7);
}
