// String functions that map or ignore case.
#include <ctype.h>

#include "core/anchor.h"
#include "format/strings.h"
#include "locale/c_locale.h"
#include "locale/current.h"

namespace {

char* map_bytes(char* text, const short* table) {
  for (char* c = text; *c; ++c) *c = table[uint8_t(*c)];
  return text;
}

int lower_byte(uint8_t c) { return _tolowtbl[c]; }

// The C locale's code set reads a byte that is no lead byte as a character of its own, and its towlower maps
// such a character through _tolowtbl. While both methods are current, a run of such bytes needs neither call:
// four calls for each byte would cost thirty times what the comparison does.
class PlainBytes {
 public:
  PlainBytes()
      : leads_(anchor.lead_bytes),
        built_in_(current_locale.charmap->mbrtowc == c_charmap.mbrtowc &&
                  current_locale.ctype->towlower == c_ctype.towlower) {}

  // How many characters from the start, within `limit`, are plain bytes on both sides that fold alike. A
  // terminator on either side ends the run.
  size_t alike(const char* a, const char* b, size_t limit) const {
    if (!built_in_) return 0;
    size_t count = 0;
    while (count < limit && a[count] && b[count] && plain(a[count]) && plain(b[count]) &&
           lower_byte(a[count]) == lower_byte(b[count]))
      ++count;
    return count;
  }

 private:
  bool plain(uint8_t c) const { return leads_.test(c) == 0; }

  LeadSet leads_;
  bool built_in_;
};

int compare_characters(const char* a, const char* b, size_t limit) {
  if (_mb_cur_max == 1) return compare_strings(a, b, limit, lower_byte);
  const PlainBytes plain;
  for (size_t length; limit; a += length, b += length, limit -= min(length, limit)) {
    length = plain.alike(a, b, limit);
    if (length) continue;
    if (!*a || !*b) return *a - *b;
    size_t most = min<size_t>(_mb_cur_max, limit);
    mbstate_t state_a = {}, state_b = {};
    wchar_t wide_a, wide_b;
    length = mbrtowc(&wide_a, a, most, &state_a);
    size_t length_b = mbrtowc(&wide_b, b, most, &state_b);
    bool readable = length <= most && length_b <= most;
    if (int difference = readable ? towlower(wide_a) - towlower(wide_b) : *a - *b) return difference;
    if (!readable) length = 1;
    // Characters that fold alike can differ in length; the second string must not be left behind its end.
    if (length_of(b, length) < length) return 1;
  }
  return 0;
}

}  // namespace

extern "C" char* strlwr(char* text) { return map_bytes(text, _tolowtbl); }
extern "C" char* strupr(char* text) { return map_bytes(text, _toupptbl); }

extern "C" int memicmp(const void* first, const void* second, size_t n) {
  for (auto *a = static_cast<const char*>(first), *b = static_cast<const char*>(second); n; ++a, ++b, --n)
    if (int difference = lower_byte(*a) - lower_byte(*b)) return difference;
  return 0;
}

extern "C" int strcmpi(const char* a, const char* b) { return compare_strings(a, b, SIZE_MAX, lower_byte); }
extern "C" int stricmp(const char* a, const char* b) { return compare_characters(a, b, SIZE_MAX); }
extern "C" int strnicmp(const char* a, const char* b, size_t n) { return compare_characters(a, b, n); }
extern "C" int wcsnicmp(const wchar_t* a, const wchar_t* b, size_t n) {
  return compare_strings(a, b, n, towlower);
}
