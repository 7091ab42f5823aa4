/* Lists times, in the same way on QEL and on the system's library. */
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#ifdef __QEL__
#include <io.h>
#define write _write
#define USE_ZONE(ours, theirs) (_putenv("TZ=" ours), _tzset())
#else
#include <unistd.h>
#define USE_ZONE(ours, theirs) (putenv("TZ=" theirs), tzset())
#endif

static void list(const struct tm* time, const char* format) {
  char line[200];
  if (write(1, line, strftime(line, sizeof line, format, time)) <= 0) exit(1);
}

static void list_universal(time_t time) {
  const struct tm* record = gmtime(&time);
  list(record, "%a %A %b %B %h %C %d %D %e %H %I %j %m %M %p %r %R %S %T %u %U %V %w %W %x %X %y %Y %%%t");
  list(record, asctime(record));
  struct tm copy = *record;
  if (time >= 0 && mktime(&copy) != time) exit(2);
}

/* Every half hour, and the second before it, of the weekends of 2024. */
static void list_local(void) {
  for (time_t time = 1704067200; time < 1735689600; time += 1800)
    for (time_t moment = time - 1; moment <= time && gmtime(&time)->tm_wday % 6 == 0; ++moment) {
      struct tm record = *localtime(&moment);
      list(&record, record.tm_isdst ? "%D %T %j %Z daylight%n" : "%D %T %j %Z%n");
      if (mktime(&record) != moment) exit(3);
    }
}

int main(void) {
  USE_ZONE("UTC0", "UTC0");
  for (long long time = LONG_MIN; time < LONG_MAX; time += 1000003) list_universal(time);
  list_universal(LONG_MAX);
  /* The weeks around New Year, for every kind of year. */
  for (long year = 1; year <= 29; ++year)
    for (long day = -8; day <= 8; ++day) list_universal(year * 31557600 + day * 86400);

  USE_ZONE("EST5EDT,3,2,0,7200,11,1,0,3600,3600", "EST5EDT,M3.2.0/2,M11.1.0/2");
  list_local();
  USE_ZONE("LHS-10:30LHD,10,1,0,7200,3,-1,0,5400,1800", "LHS-10:30LHD-11,M10.1.0/2,M3.5.0/2");
  list_local();
  return 0;
}
