#define _TIME_BITS 64  // the clock goes on after 2038

#include "clock.h"

namespace {

HostTimeZone* zone;

time_t seconds_west(time_t time) {
  HostTimeZone* rule = load(zone);
  return rule ? rule(time) : 0;
}

}  // namespace

bool to_local_time(time_t time, tm& local) {
  if (!gmtime_r(&time, &local)) return false;  // spares the rule a time beyond every calendar
  time -= seconds_west(time);
  return gmtime_r(&time, &local);
}

// The first guess is wrong only when a change of offset lies between it and the answer.
time_t from_local_time(tm local) {
  time_t reading = timegm(&local);
  return reading + seconds_west(reading + seconds_west(reading));
}

HostError HostSetTimeZone(HostTimeZone* rule) {
  store(zone, rule);
  return HOST_OK;
}

HostError HostGetDateTime(HostDateTime* record) {
  constexpr long kNsPerHundredth = 10'000'000;
  SystemScope scope;
  timespec now;
  tm local;
  if (clock_gettime(CLOCK_REALTIME, &now) || !to_local_time(now.tv_sec, local)) return last_error();
  record->hour = local.tm_hour;
  record->minute = local.tm_min;
  record->second = local.tm_sec;
  record->hundredths = now.tv_nsec / kNsPerHundredth;
  record->day = local.tm_mday;
  record->month = local.tm_mon + 1;
  record->year = local.tm_year + 1900;
  record->minutes_west = seconds_west(now.tv_sec) / 60;
  record->weekday = local.tm_wday;
  return HOST_OK;
}
