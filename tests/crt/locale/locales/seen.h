/* What a test locale has been told. Each exports one of these as "seen". */
#include <qel/locale_objects.h>

struct Seen {
  int instantiations;
  const LocaleServiceTable* services;
  const LocaleRecord* record;
  const CtypeObject* ctype;
  const CharmapObject* charmap;
  const CollateObject* collate;
  const MonetaryObject* monetary;
  const NumericObject* numeric;
  const TimeObject* time;
  const RespObject* resp;
  const SyntaxObject* syntax;
  const TodObject* tod;
  const unsigned short *byte_classes, *high_classes, *class_pages;
  const unsigned char *upper_index, *lower_index, *class_index;
  const wchar_t *upper_pages, *lower_pages;
  const short *byte_upper, *byte_lower;
  int max_bytes;
};
