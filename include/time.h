/* Dates and times. A time value counts seconds from 1970-01-01 00:00:00 UTC, and -1 stands for no time. */
#ifndef _QEL_TIME_H
#define _QEL_TIME_H

#include <qel/base.h>
#define __qel_need_size_t
#define __qel_need_NULL
#include <stddef.h>

#define CLOCKS_PER_SEC ((clock_t)1000)

_QEL_BEGIN

typedef long time_t;
typedef long clock_t;

struct tm {
  int tm_sec, tm_min, tm_hour;
  int tm_mday, tm_mon, tm_year;
  int tm_wday, tm_yday;
  /* As a result: -1 in a zone without daylight time, 0 in standard time, and 1, 2 or 3 in the first hour,
   * the middle or the last hour of daylight time. */
  int tm_isdst;
};

/* Elapsed time, not processor time, since the process started. */
clock_t clock(void);
time_t time(time_t* __value);
double difftime(time_t __later, time_t __earlier);
time_t mktime(struct tm* __record);
/* These two share one record in each thread. */
struct tm* gmtime(const time_t* __value);
struct tm* localtime(const time_t* __value);
char* asctime(const struct tm* __record);
char* ctime(const time_t* __value);

/* The same on time values of type double, which do not end in 2038. */
double __time(double* __value);
double __difftime(double __later, double __earlier);
double __mktime(struct tm* __record);
struct tm* __gmtime(const double* __value);
struct tm* __localtime(const double* __value);
char* __ctime(const double* __value);

/* Today as "mm/dd/yy" and now as "hh:mm:ss", in 9 bytes. */
char* _strdate(char* __buffer);
char* _strtime(char* __buffer);

size_t strftime(char* __buffer, size_t __size, const char* __format, const struct tm* __record);
#ifdef _QEL_EXTENSIONS
char* strptime(const char* __text, const char* __format, struct tm* __record);
#endif

/* Takes the time zone from TZ. No other function looks at that variable. */
void _tzset(void);

extern char* _tzname[2]; /* of standard and of daylight time */
extern long _timezone;   /* seconds west of UTC */
extern int _daylight;

_QEL_END

#endif
