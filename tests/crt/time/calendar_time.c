#include <limits.h>
#include <qel/sys.h>
#include <stdlib.h>
#include <string.h>
#include <sys/timeb.h>
#include <time.h>

#include "check.h"

#define EASTERN "EST5EDT,4,1,0,7200,10,-1,0,7200,3600"

static void use_zone(const char* zone) {
  static char setting[200];
  _putenv("TZ");
  _putenv(strcat(strcpy(setting, "TZ="), zone));
  _tzset();
}

static const char* text_of(const struct tm* time) {
  static char text[40];
  return time && strftime(text, sizeof text, "%Y-%m-%d %T", time) ? text : "none";
}

static struct tm at(int year, int month, int day, int hour, int minute, int isdst) {
  return (struct tm){0, minute, hour, day, month - 1, year - 1900, .tm_isdst = isdst};
}

static long linux_time(void) {
  enum { kClockGetTime = 265 };
  long now[2];
  linux_call(kClockGetTime, 0, (long)now, 0);
  return now[0];
}

static void check_true_time(void) {
  long before = linux_time();
  time_t stored, now = time(&stored);
  CHECK(before <= now && now <= linux_time() && stored == now);
}

TEST(local_time_is_universal_until_tzset) {
  time_t epoch = 0;
  CHECK_STR(ctime(&epoch), "Thu Jan  1 00:00:00 1970\n");
  CHECK(localtime(&epoch) == gmtime(&epoch) && localtime(&epoch)->tm_isdst == 0);
  CHECK(_timezone == 0 && _daylight == 1 && !strcmp(_tzname[0], "   ") && !strcmp(_tzname[1], "   "));
  check_true_time();
  CHECK(clock() >= 0 && clock() < 60 * CLOCKS_PER_SEC);
  clock_t start = clock();
  _SysSleep(50);
  CHECK(clock() - start >= 49);
}

TEST(times_beyond_time_t) {
  use_zone("UTC");
  CHECK_STR(text_of(__gmtime(&(double){4107542400.0})), "2100-03-01 00:00:00");
  CHECK_STR(text_of(__gmtime(&(double){-62135596800.0})), "0001-01-01 00:00:00");
  CHECK_STR(__ctime(&(double){-30641760000.0}), "Tue Jan  1 00:00:00 0999\n");
  CHECK(!__gmtime(&(double){-1}) && !__gmtime(&(double){1e300}) &&
        !__localtime(&(double){__builtin_nan("")}));
  CHECK(!gmtime(NULL) && !ctime(NULL) && difftime(LONG_MAX, LONG_MIN) == 4294967295.0);

  struct tm time = at(2100, 3, 1, 0, 0, 0);
  CHECK(__mktime(&time) == 4107542400.0 && mktime(&time) == -1);
  time = at(285618383, 1, 1, 0, 0, 0);
  double last = __mktime(&time);
  CHECK_EQ(__gmtime(&last)->tm_year, 285618383 - 1900);
  ++time.tm_year;
  CHECK(__mktime(&time) == -1);
}

TEST(mktime_normalises) {
  use_zone("UTC");
  struct tm time = at(2000, 0, 91, 12, 0, 0);
  CHECK(mktime(&time) == 951825600 && time.tm_wday == 2 && time.tm_yday == 59 && time.tm_isdst == -1);
  CHECK_STR(text_of(&time), "2000-02-29 12:00:00");
  time = at(1970, 1, 1, 1000000, 0, 0);
  CHECK(__mktime(&time) == 3.6e9);
  time = at(1970, 1, 1, 0, -1, 0);
  CHECK(mktime(&time) == -1);
  time = at(1969, 12, 40, 0, 0, 0);
  CHECK(mktime(&time) == -1);
}

TEST(both_changes_of_daylight_time) {
  static const struct {
    time_t time;
    const char* text;
    int isdst;
  } cases[] = {
      {954658799, "2000-04-02 01:59:59", 0}, {954658800, "2000-04-02 03:00:00", 1},
      {954662400, "2000-04-02 04:00:00", 2}, {972799199, "2000-10-29 01:59:59", 2},
      {972799200, "2000-10-29 02:00:00", 3}, {972802800, "2000-10-29 02:00:00", 0},
  };
  use_zone(EASTERN);
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    struct tm time = *localtime(&cases[i].time);
    CHECK_STR(text_of(&time), cases[i].text);
    CHECK_EQ(time.tm_isdst, cases[i].isdst);
    CHECK_EQ(mktime(&time), cases[i].time);
  }
  use_zone("AAA0BBB,10,0,1,0,3,0,1,0,3600");
  CHECK_STR(text_of(localtime(&(time_t){946683000})), "2000-01-01 00:30:00");
}

TEST(mktime_believes_tm_isdst_unless_it_is_negative) {
  static const struct {
    int month, given, hour, found;
    time_t time;
  } cases[] = {{1, -1, 12, 0, 946746000}, {1, 1, 11, 0, 946742400}, {1, 4, 12, 0, 946746000},
               {7, -1, 12, 2, 962467200}, {7, 0, 13, 2, 962470800}, {7, 1, 12, 2, 962467200}};
  use_zone(EASTERN);
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    struct tm time = at(2000, cases[i].month, 1, 12, 0, cases[i].given);
    CHECK_EQ(mktime(&time), cases[i].time);
    CHECK(time.tm_hour == cases[i].hour && time.tm_isdst == cases[i].found);
  }
}

static int same_reading(const struct tm* a, const struct tm* b) {
  return a->tm_year == b->tm_year && a->tm_yday == b->tm_yday && a->tm_hour == b->tm_hour &&
         a->tm_min == b->tm_min && a->tm_sec == b->tm_sec;
}

/* Every quarter of an hour of 2022 as the clock shows it, read back with tm_isdst -1. */
TEST(a_clock_reading_names_its_moment) {
  static const struct {
    const char* zone;
    int shift;
  } zones[] = {{"EST5EDT,3,2,0,7200,11,1,0,3600,3600", 3600},
               {EASTERN, 3600},
               {"LHS-10:30LHD,10,1,0,7200,3,-1,0,5400,1800", 1800},
               {"AAA1BBB,3,-1,0,3600,10,-1,0,1800,3600", 3600}};
  for (size_t i = 0; i < COUNT_OF(zones); ++i) {
    use_zone(zones[i].zone);
    for (time_t moment = 1640995200; moment < 1672531200; moment += 900) {
      struct tm reading = *localtime(&moment), record = reading;
      /* The hour that comes twice is read as standard time, which is the later moment. */
      time_t later = moment + zones[i].shift, expected = moment;
      if (same_reading(localtime(&later), &reading)) expected = later;
      record.tm_isdst = -1;
      time_t found = mktime(&record);
      if (!CHECK_EQ(found, expected) || !CHECK(same_reading(&record, &reading)) ||
          !CHECK_EQ(record.tm_isdst > 0, localtime(&found)->tm_isdst > 0)) {
        say(zones[i].zone), say(" at "), say(text_of(&reading)), say("\n");
        break;
      }
    }
  }

  /* The hour that is skipped. */
  use_zone("EST5EDT,3,2,0,7200,11,1,0,3600,3600");
  struct tm skipped = at(2022, 3, 13, 2, 30, -1);
  CHECK_EQ(mktime(&skipped), 1647156600);
  CHECK(skipped.tm_hour == 2 && skipped.tm_isdst == 1);
}

TEST(tz_takes_effect_as_far_as_it_is_sound) {
  /* Each row starts from what the one before has left. The time is noon UTC on 1 July 2000. */
  static const struct {
    const char *zone, *standard, *daylight_name;
    int west, daylight;
    const char* local;
  } cases[] = {
      {EASTERN, "EST", "EDT", 18000, 1, "08:00:00"},
      {"AB", "EST", "EDT", 18000, 1, "08:00:00"},
      {"CST6CDT", "CST", "CDT", 21600, 1, "07:00:00"},
      {"MST7MDT,13,1,0,0,10,1,0,0,60", "MST", "MDT", 25200, 1, "06:00:00"},
      {"MST7MDT,4,1,0,0,10,1,0,0,60 ", "MST", "MDT", 25200, 1, "06:00:00"},
      {"MST7MDT,4,1,7,0,10,1,0,0,60", "MST", "MDT", 25200, 1, "06:00:00"},
      {"MST+7MDT, 7, 0, 1,,10,-4,6,0, 60", "MST", "MDT", 25200, 1, "05:01:00"},
      {"PST8:30", "PST", "", 30600, 0, "03:30:00"},
      {"XYZ-1:00:30", "XYZ", "", -3630, 0, "13:01:00"},
      {"XYZ25", "XYZ", "", 90000, 0, "12:00:00"},
      {"GMT", "GMT", "", 0, 0, "12:00:00"},
      {"", "   ", "", 0, 1, "12:01:00"},
  };
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    use_zone(cases[i].zone);
    CHECK_STR(_tzname[0], cases[i].standard);
    CHECK_STR(_tzname[1], cases[i].daylight_name);
    CHECK(_timezone == cases[i].west && _daylight == cases[i].daylight);
    CHECK_STR(text_of(localtime(&(time_t){962452800})) + strlen("2000-07-01 "), cases[i].local);
  }
}

/* Makes a rule whose daylight time starts or ends the given seconds from now. */
static void use_change_in(int seconds, int ends) {
  char zone[100] = "AAA0BBB", number[12];
  time_t change = linux_time() + seconds, other = change + 100 * 86400;
  for (int i = 0; i < 2; ++i) {
    const struct tm* time = gmtime(i == ends ? &change : &other);
    int fields[] = {time->tm_mon + 1, 0, time->tm_mday, change % 86400};
    for (int j = 0; j < 4; ++j) strcat(strcat(zone, ","), _itoa(fields[j], number, 10));
  }
  use_zone(strcat(zone, ",3600"));
}

TEST(the_current_time_is_true_in_every_zone) {
  for (int seconds = -9000; seconds <= 9000; seconds += 1800)
    for (int ends = 0; ends < 2; ++ends) {
      use_change_in(seconds, ends);
      check_true_time();
    }

  use_zone("IST-5:30");
  check_true_time();
  struct timeb before, after;
  _SysDateTime host;
  char date[9], time_of_day[9], expected[20];
  do {
    _ftime(&before);
    _SysGetDateTime(&host);
    _strdate(date);
    _strtime(time_of_day);
  } while (_ftime(&after)->time != before.time);
  CHECK(after.timezone == -330 && after.dstflag == -1 && after.millitm < 1000);
  const struct tm* now = localtime(&after.time);
  CHECK(host.clock.hour == now->tm_hour && host.clock.weekday == now->tm_wday);
  CHECK(host.clock.minutes_west == -330 && host.milliseconds == 10 * host.clock.hundredths);
  strftime(expected, sizeof expected, "%D %T", now);
  CHECK(strlen(date) == 8 && !memcmp(date, expected, 8) && !strcmp(time_of_day, expected + 9));
}

TEST(wild_zones_and_records_do_no_harm) {
  static const int extremes[] = {INT_MIN, -1, 0, 12, 70, 100, INT_MAX};
  for (int round = 0; round < 5000; ++round) {
    char zone[] = "EST5:00:00EDT,4,1,0,0000007200,10,-1,0,0000007200,0000003600";
    for (int n = random_below(4); n >= 0; --n)
      zone[random_below(sizeof zone - 1)] = "0129-+,: \xFF"[random_below(11)];
    use_zone(zone);
    int fields[9];
    for (int i = 0; i < 9; ++i) fields[i] = extremes[random_below(COUNT_OF(extremes))];
    struct tm record;
    memcpy(&record, fields, sizeof record);
    CHECK(asctime(&record)[24] == '\n');
    double value = __mktime(&record);
    CHECK(value == -1 || (record.tm_mday >= 1 && record.tm_mday <= 31 && __localtime(&value)));
    CHECK(time(NULL) >= -1);
  }
}
