#include "time/convert.h"

#include <stdlib.h>
#include <string.h>

#include "core/local.h"
#include "locale/current.h"
#include "time/calendar.h"
#include "time/zone.h"

namespace {

constexpr double kLargestTime = 6e16;  // some 1.9 thousand million years
constexpr int kLastYear = 285618383;
constexpr size_t kAsctimeSize = 26;

template <class T>
T* thread_buffer(T*& buffer, size_t size) {
  if (!buffer) buffer = static_cast<T*>(allocate_for_good(size));
  return buffer;
}

template <class Time>
tm* to_thread_record(const Time* time, const TodObject* zone) {
  tm* record = thread_buffer(_CrtGetLocalData()->calendar_time, sizeof(tm));
  return time && record ? __time_to_tm(*time, record, zone) : nullptr;
}

// What the zone's clocks show at a moment of its standard time.
void show_on_clock(int64_t standard, tm& record, const TodObject& zone) {
  break_down(standard, record);
  record.tm_isdst = daylight_phase(zone, record);
  if (record.tm_isdst > 0) break_down(standard + zone.shift, record);
}

// Gives the standard time that a clock reading stands for, and makes the record describe it.
int64_t read_clock(int64_t reading, tm& record, const TodObject& zone) {
  int claim = record.tm_isdst;
  if (claim == kStandardTime) {
    show_on_clock(reading, record, zone);
    return reading;
  }

  break_down(reading, record);
  int phase = daylight_phase(zone, record);
  if (claim < 0 || claim == kWallClock) {
    // The rule decides. A reading stands for the moment of the same figure when that lies outside daylight
    // time, and for the moment one shift earlier when that lies inside it. Both hold only in the hour that
    // comes twice, which is read as standard time. The second needs asking only when the first moment is in
    // the first or the last hour of daylight time; a reading of neither lies in the hour that is skipped.
    bool daylight = phase == kDaylightTime;
    if (phase == kFirstDaylightHour || phase == kLastDaylightHour) {
      tm earlier;
      break_down(reading - zone.shift, earlier);
      daylight = daylight_phase(zone, earlier) > kStandardTime;
    }
    if (daylight) {
      record.tm_isdst = kDaylightTime;
      return reading - zone.shift;
    }
    record.tm_isdst = phase == kLastDaylightHour ? kStandardTime : phase;
    return reading;
  }

  record.tm_isdst = phase == kLastDaylightHour ? kStandardTime : phase;
  if (record.tm_isdst == kDaylightTime) return reading - zone.shift;
  if (record.tm_isdst != kStandardTime) return reading;

  // The caller knows better than the rule, as at the end of daylight time, when an hour comes twice.
  int64_t standard = reading - daylight_shift(zone);
  show_on_clock(standard, record, zone);
  return standard;
}

char* put_name(char* to, const char* names, unsigned count, unsigned index) {
  constexpr size_t kWidth = 4;
  memcpy(to, index < count ? names + index * kWidth : "??? ", kWidth);
  return to + kWidth;
}

char* put_pair(char* to, int value, char separator) {
  *to++ = '0' + value / 10;
  *to++ = '0' + value % 10;
  *to++ = separator;
  return to;
}

char* put_triple(char* text, int first, int second, int third, char separator) {
  put_pair(put_pair(put_pair(text, first, separator), second, separator), third, 0);
  return text;
}

tm local_now() {
  tm now = {};
  __time_to_tm(__time(nullptr), &now, current_locale.tod);
  return now;
}

}  // namespace

tm* __time_to_tm(double time, tm* record, const TodObject* zone) {
  if (time == kNoTime || !__builtin_isless(__builtin_fabs(time), kLargestTime)) return nullptr;
  if (zone) {
    show_on_clock(int64_t(time) - standard_offset(*zone), *record, *zone);
  } else {
    break_down(int64_t(time), *record);
    record->tm_isdst = kStandardTime;
  }
  return record;
}

extern "C" double __mktime(tm* record) {
  int64_t year = int64_t(record->tm_year) + floor_div(record->tm_mon, 12);
  record->tm_year = year;
  record->tm_mon = floor_mod(record->tm_mon, 12);
  year += kTmBaseYear;
  if (year < kEpochYear || year > kLastYear) return kNoTime;

  int64_t days = days_before_year(year) + days_before_month(record->tm_mon, is_leap_year(year));
  int64_t reading = (days + record->tm_mday - 1) * kSecondsPerDay +
                    int64_t(record->tm_hour) * kSecondsPerHour + int64_t(record->tm_min) * kSecondsPerMinute +
                    record->tm_sec;
  const TodObject& zone = *current_locale.tod;
  int64_t time = read_clock(reading, *record, zone) + standard_offset(zone);
  return time < 0 ? kNoTime : time;
}

extern "C" char* asctime(const tm* record) {
  if (!record) return nullptr;
  char* text = thread_buffer(_CrtGetLocalData()->asctime_text, kAsctimeSize);
  if (!text) return nullptr;

  char* to = put_name(text, "Sun Mon Tue Wed Thu Fri Sat ", 7, record->tm_wday);
  char* day = put_name(to, "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec ", 12, record->tm_mon);
  to = put_pair(day, record->tm_mday, ' ');
  if (*day == '0') *day = ' ';
  to = put_pair(put_pair(put_pair(to, record->tm_hour, ':'), record->tm_min, ':'), record->tm_sec, ' ');
  int year = unsigned(record->tm_year) + kTmBaseYear;
  put_pair(to, year / 100, 0);
  *put_pair(to + 2, year % 100, '\n') = 0;
  return text;
}

extern "C" {

time_t mktime(tm* record) { return to_time_t(__mktime(record)); }

tm* __gmtime(const double* time) { return to_thread_record(time, nullptr); }
tm* gmtime(const time_t* time) { return to_thread_record(time, nullptr); }
tm* __localtime(const double* time) { return to_thread_record(time, current_locale.tod); }
tm* localtime(const time_t* time) { return to_thread_record(time, current_locale.tod); }
char* __ctime(const double* time) { return asctime(__localtime(time)); }
char* ctime(const time_t* time) { return asctime(localtime(time)); }

double __difftime(double later, double earlier) { return later - earlier; }
double difftime(time_t later, time_t earlier) { return __difftime(later, earlier); }

char* _strdate(char* buffer) {
  tm now = local_now();
  return put_triple(buffer, now.tm_mon + 1, now.tm_mday, now.tm_year % 100, '/');
}

char* _strtime(char* buffer) {
  tm now = local_now();
  return put_triple(buffer, now.tm_hour, now.tm_min, now.tm_sec, ':');
}

}  // extern "C"
