// regexec: the matcher, run in the current locale.
#include "core/anchor.h"
#include "locale/c_locale.h"
#include "locale/current.h"
#include "locale/regex/matcher.h"
#include "locale/regex/methods.h"

namespace {

// The C locale allows for pairs, but under most code pages has none.
bool locale_has_single_bytes() {
  if (_mb_cur_max == 1) return true;
  return current_locale.charmap->mblen == c_charmap.mblen && !(anchor.lead_bytes && *anchor.lead_bytes);
}

}  // namespace

int c_regexec(const CollateObject* collate, const regex_t* regex, const char* subject, size_t count,
              regmatch_t* matches, int flags) {
  if (!regex->re_program) return REG_BADPAT;
  if (regex->re_cflags & REG_NOSUB) count = 0;
  Subject text(subject, *regex, *collate, regex->re_cflags | flags, locale_has_single_bytes());
  Matcher matcher(*regex, text, count > 0);
  int result = matcher.search();
  if (result == 0) matcher.report(matches, count);
  return result;
}
