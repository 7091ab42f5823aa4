/* The current time, to a hundredth of a second. */
#ifndef _QEL_SYS_TIMEB_H
#define _QEL_SYS_TIMEB_H

#include <time.h>

_QEL_BEGIN

struct timeb {
  time_t time;
  unsigned short millitm;
  short timezone; /* minutes west of UTC */
  short dstflag;  /* as tm_isdst */
};

struct __timeb {
  double time;
  unsigned short millitm;
  short timezone;
  short dstflag;
};

struct timeb* _ftime(struct timeb* __now);
struct __timeb* __ftime(struct __timeb* __now);

_QEL_END

#endif
