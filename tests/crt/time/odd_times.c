/* A locale whose time formats name themselves, and whose eras are unusual or broken. */
#include "crt/locale/locales/module.h"

#define TEN_TIMES(text) text text text text text text text text text text

static void customise(void) {
  static TimeObject time;
  time = *record.time;
  time.time_format = "%H%X:%M";
  time.date_time_format = "[%c%EX]";
  time.time_format_ampm = "%r%I";
  time.era =
      "+:1:2019/05/01:+*:Late:Late %Ey;"
      "-:1:1900/01/01:1911/12/31:Before:%EY%Ey %EC;"
      "+:1:1800/01/01:1800/12/31:" TEN_TIMES(TEN_TIMES("long")) ";;::";
  record.time = &time;
}
