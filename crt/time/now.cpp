// The current time.
#include <qel/sys.h>
#include <sys/timeb.h>

#include "core/anchor.h"
#include "locale/current.h"
#include "time/calendar.h"
#include "time/convert.h"
#include "time/zone.h"

namespace {

// The reading alone does not tell at the end of daylight time, when an hour comes twice.
bool shows_daylight_time(const HostDateTime& clock) {
  const TodObject& zone = *current_locale.tod;
  int64_t offset = standard_offset(zone);
  // With a standard offset of 300 minutes west and a shift of 60, a clock at 240 means daylight
  // time. With a shift of 0 the two tests exclude each other, and the answer is false.
  return clock.minutes_west != offset / kSecondsPerMinute &&
         clock.minutes_west == (offset - daylight_shift(zone)) / kSecondsPerMinute;
}

}  // namespace

extern "C" HostError _SysGetDateTime(_SysDateTime* now) {
  HostError error = HostGetDateTime(&now->clock);
  // 37 hundredths become 370. After an error the field keeps its value, which __ftime has set to
  // 0.
  if (!error) now->milliseconds = now->clock.hundredths * 10;
  return error;
}

extern "C" __timeb* __ftime(__timeb* result) {
  _SysDateTime now = {};  // a failure leaves the year 0, which is no time
  _SysGetDateTime(&now);
  const HostDateTime& clock = now.clock;
  tm record = {.tm_sec = clock.second,
               .tm_min = clock.minute,
               .tm_hour = clock.hour,
               .tm_mday = clock.day,
               .tm_mon = clock.month - 1,
               .tm_year = clock.year - kTmBaseYear,
               .tm_isdst = shows_daylight_time(clock) ? kDaylightTime : kWallClock};
  // __mktime also corrects the record, so dstflag must be read from it afterwards.
  result->time = __mktime(&record);
  result->millitm = now.milliseconds;
  result->timezone = _timezone / kSecondsPerMinute;
  result->dstflag = record.tm_isdst;
  return result;
}

// Goes through the double-based __ftime; a time above LONG_MAX becomes -1 here.
extern "C" timeb* _ftime(timeb* result) {
  __timeb now;
  __ftime(&now);
  *result = {to_time_t(now.time), now.millitm, now.timezone, now.dstflag};
  return result;
}

// The result pointer may be null, as in the call from time.
extern "C" double __time(double* result) {
  __timeb now;
  __ftime(&now);
  if (result) *result = now.time;
  return now.time;
}

extern "C" time_t time(time_t* result) {
  time_t now = to_time_t(__time(nullptr));
  if (result) *result = now;
  return now;
}

// This is time elapsed since start_ms, waiting included, not processor time.
extern "C" clock_t clock() { return _SysGetTickCount() - anchor.process->start_ms; }
