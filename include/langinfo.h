/* Single items of the current locale. */
#ifndef _QEL_LANGINFO_H
#define _QEL_LANGINFO_H

#include <nl_types.h>

/* Numbers the items that nl_langinfo() looks up, from 1 to 50 without a gap. Names of days and
   months lie in consecutive blocks, so an item can be computed: ABDAY_1 + 6 is 14, ABDAY_7, and
   MON_1 + 11 is 45, MON_12. Keep the blocks unbroken, or such sums pick the wrong item. */
#define CODESET 1
#define D_T_FMT 2
#define D_FMT 3
#define T_FMT 4
#define T_FMT_AMPM 5
#define AM_STR 6
#define PM_STR 7
#define ABDAY_1 8
#define ABDAY_2 9
#define ABDAY_3 10
#define ABDAY_4 11
#define ABDAY_5 12
#define ABDAY_6 13
#define ABDAY_7 14
#define DAY_1 15
#define DAY_2 16
#define DAY_3 17
#define DAY_4 18
#define DAY_5 19
#define DAY_6 20
#define DAY_7 21
#define ABMON_1 22
#define ABMON_2 23
#define ABMON_3 24
#define ABMON_4 25
#define ABMON_5 26
#define ABMON_6 27
#define ABMON_7 28
#define ABMON_8 29
#define ABMON_9 30
#define ABMON_10 31
#define ABMON_11 32
#define ABMON_12 33
#define MON_1 34
#define MON_2 35
#define MON_3 36
#define MON_4 37
#define MON_5 38
#define MON_6 39
#define MON_7 40
#define MON_8 41
#define MON_9 42
#define MON_10 43
#define MON_11 44
#define MON_12 45
#define RADIXCHAR 46
#define THOUSEP 47
#define YESEXPR 48
#define NOEXPR 49
#define CRNCYSTR 50

_QEL_BEGIN

/* Null for an item that does not exist. */
char* nl_langinfo(nl_item __item);

_QEL_END

#endif
