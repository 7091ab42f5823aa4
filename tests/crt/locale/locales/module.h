/* What the test locales share: they start as copies of the C locale, and show what they are told. */
#include <ctype.h>
#include <qel/locale_objects.h>
#include <stdlib.h>
#include <string.h>

#include "seen.h"

struct Seen seen;

static LocaleRecord record;
static struct lconv conventions;
static CharmapObject charmap;
static CtypeObject ctype;
static CollateObject collate;

/* Changes what differs from the C locale. */
static void customise(void);

LocaleInstantiate instantiate;

const LocaleRecord* instantiate(const LocaleServiceTable* services, LocaleClientTable** client,
                                const LocaleRecord* c_locale) {
  static LocaleClientTable table = {
      &seen.record,       &seen.ctype,        &seen.charmap,     &seen.collate,     &seen.monetary,
      &seen.numeric,      &seen.time,         &seen.resp,        &seen.syntax,      &seen.tod,
      &seen.byte_classes, &seen.upper_index,  &seen.lower_index, &seen.upper_pages, &seen.lower_pages,
      &seen.class_index,  &seen.high_classes, &seen.class_pages, &seen.byte_upper,  &seen.byte_lower,
      &seen.max_bytes};
  *client = &table;
  seen.services = services;
  if (seen.instantiations++) return &record;

  record = *c_locale;
  charmap = *record.charmap;
  ctype = *record.ctype;
  collate = *record.collate;
  record.conventions = &conventions;
  record.charmap = &charmap;
  record.ctype = &ctype;
  record.collate = &collate;
  customise();
  return record.init(&record);
}
