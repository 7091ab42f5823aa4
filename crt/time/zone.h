// Local time, as a TodObject defines it.
#pragma once

#include <qel/locale_objects.h>
#include <time.h>

// The values of tm_isdst.
enum : int {
  kNoDaylightTime = -1,
  kStandardTime = 0,
  kFirstDaylightHour = 1,
  kDaylightTime = 2,
  kLastDaylightHour = 3,
  kWallClock = 4,  // only given to __mktime: the rule decides, as it does for a negative value
};

// Of standard time, in seconds west of UTC.
int standard_offset(const TodObject& zone);
// What daylight time adds to the clock; 0 in a zone that never has it.
int daylight_shift(const TodObject& zone);
// Where a moment of local standard time lies in the zone's year.
int daylight_phase(const TodObject& zone, const tm& standard);

// A stage of start-up.
void time_zone_init();
