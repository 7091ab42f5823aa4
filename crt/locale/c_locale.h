// The built-in C locale.
#pragma once

#include <qel/locale_objects.h>

inline constexpr char kCodePagePrefix[] = "Ovrin-";  // with the number, the name of a code set
inline constexpr char kCCodeset[] = "Ovrin-850";

extern LocaleRecord c_locale;
extern const CharmapObject c_charmap;
extern CtypeObject c_ctype;
extern const CollateObject c_collate;
extern const NumericObject c_numeric;
extern const MonetaryObject c_monetary;
extern const TimeObject c_time;
extern const RespObject c_resp;
extern const SyntaxObject c_syntax;
extern const TodObject c_tod;

int __C_strfmon(const MonetaryObject* money, char* buffer, size_t size, const char* format,
                __qel_va_list arguments);

// The init method of a category that has nothing to copy into the record.
LocaleInit copy_nothing;

// 1 when the byte lies in one of the list's ranges, 0 when not, -1 when there is no list.
inline int __isdbcslead(unsigned byte, const unsigned char* ranges) {
  if (!ranges) return -1;
  for (; ranges[0] && ranges[1]; ranges += 2)
    if (byte >= ranges[0] && byte <= ranges[1]) return 1;
  return 0;
}
