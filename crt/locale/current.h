// The current locale: one object for each category. Readers take no lock, so while another thread switches
// the locale they may see the old or the new object of each.
#pragma once

#include <qel/locale_objects.h>
#include <qel/lock.h>

struct CurrentLocale {
  const LocaleRecord* record;
  const CharmapObject* charmap;
  const CtypeObject* ctype;
  const CollateObject* collate;
  const NumericObject* numeric;
  const MonetaryObject* monetary;
  const TimeObject* time;
  const RespObject* resp;
  const SyntaxObject* syntax;
  const TodObject* tod;
};

extern CurrentLocale current_locale;
extern SyntaxRecord current_syntax;

// Held while the locale is switched.
extern _CrtSem __locale_sem;

// For a thread that cannot afford to wait for the lock. During a switch the text may be part old, part new.
const char* locale_name_unlocked(int category);

// Stages of start-up and termination. 0 for success.
int __ctype_init();
int __locale_init();
void __ctype_term();
void __locale_term();
