// Classes and cases: the exported tests, and the C locale's tables and methods. The methods read the tables
// of the current locale, or of the object that they are called for, which is the current one; so they also
// serve a locale that brings only data.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "core/message.h"
#include "locale/c_locale.h"
#include "locale/current.h"

namespace {

constexpr unsigned classes_of(int c) {
  constexpr unsigned kSpaceCharacter = 0x0004, kVisible = _CTYPE_GRAPH | _CTYPE_PRINT;
  auto in = [c](int first, int last) { return c >= first && c <= last; };
  if (!in(0, 127)) return 0;
  if (c == ' ') return _CTYPE_BLANK | _CTYPE_PRINT | _CTYPE_SPACE | kSpaceCharacter;
  if (!in('!', '~'))
    return _CTYPE_CNTRL | (in('\t', '\r') ? _CTYPE_SPACE : 0) | (c == '\t' ? _CTYPE_BLANK : 0);
  if (in('0', '9')) return kVisible | _CTYPE_ALNUM | _CTYPE_DIGIT | _CTYPE_XDIGIT;
  if (!in('A', 'Z') && !in('a', 'z')) return kVisible | _CTYPE_PUNCT;
  return kVisible | _CTYPE_ALNUM | _CTYPE_ALPHA | (c < 'a' ? _CTYPE_UPPER : _CTYPE_LOWER) |
         (in('A', 'F') || in('a', 'f') ? _CTYPE_XDIGIT : 0);
}

// Indexed by the character plus 1.
struct ByteTables {
  unsigned short classes[257];
  short upper[257], lower[257];
};

constexpr ByteTables kByteTables = [] {
  ByteTables tables = {};
  for (int c = -1; c < 256; ++c) {
    tables.classes[c + 1] = classes_of(c);
    tables.upper[c + 1] = classes_of(c) & _CTYPE_LOWER ? c - 'a' + 'A' : c;
    tables.lower[c + 1] = classes_of(c) & _CTYPE_UPPER ? c - 'A' + 'a' : c;
  }
  return tables;
}();

ByteTables* startup_tables;

// A class that holds the character 0 lists it last, just before the terminator: walked to the terminator, the
// list gives every other member, and the count covers them all.
struct Members {
  wchar_t list[96];
  unsigned count;
};

template <unsigned kMask>
constexpr Members kMembers = [] {
  Members members = {};
  for (int c = 1; c < 128; ++c)
    if (classes_of(c) & kMask) members.list[members.count++] = c;
  if (classes_of(0) & kMask) members.list[members.count++] = 0;
  return members;
}();

template <unsigned kMask>
constexpr CharacterClass named(const char* name) {
  static_assert(kMembers<kMask>.count < count_of(kMembers<kMask>.list), "no room for the terminator");
  return {name, kMask, kMembers<kMask>.list, kMembers<kMask>.count};
}

constexpr CharacterClass kClasses[] = {
    named<_CTYPE_ALNUM>("alnum"), named<_CTYPE_ALPHA>("alpha"), named<_CTYPE_BLANK>("blank"),
    named<_CTYPE_CNTRL>("cntrl"), named<_CTYPE_DIGIT>("digit"), named<_CTYPE_GRAPH>("graph"),
    named<_CTYPE_LOWER>("lower"), named<_CTYPE_PRINT>("print"), named<_CTYPE_PUNCT>("punct"),
    named<_CTYPE_SPACE>("space"), named<_CTYPE_UPPER>("upper"), named<_CTYPE_XDIGIT>("xdigit"),
};

bool is_byte_or_eof(wint_t c) { return c >= WEOF && c <= 0xFF; }

// The entry of a character above 255, or `otherwise` where the locale has no page for it.
template <class Entry>
int paged(wint_t c, const unsigned char* index, const Entry* pages, int otherwise) {
  unsigned page = index && unsigned(c) <= WCHAR_MAX ? index[c >> 8] : 0;
  return page ? pages[page << 8 | (c & 0xFF)] : otherwise;
}

// A page index and its pages are taken from the current object, not from the exported copies: a switch in
// another thread sets those one after the other, and an index of one locale would lead into the pages of
// another, or into none.
const CtypeObject* current_ctype() { return __atomic_load_n(&current_locale.ctype, __ATOMIC_RELAXED); }

[[gnu::always_inline]] inline int wide_classes(wint_t c) {
  if (is_byte_or_eof(c)) return _ctype[c];
  const CtypeObject* ctype = current_ctype();
  return paged(c, ctype->class_index, ctype->class_pages, 0);
}

// Of the object that the call was made for, read once.
wint_t to_upper(const CtypeObject* ctype, wint_t c) {
  return is_byte_or_eof(c) ? _toupptbl[c] : paged(c, ctype->upper_index, ctype->upper_pages, c);
}
wint_t to_lower(const CtypeObject* ctype, wint_t c) {
  return is_byte_or_eof(c) ? _tolowtbl[c] : paged(c, ctype->lower_index, ctype->lower_pages, c);
}

constexpr CharacterTransform kTransforms[] = {{"toupper", to_upper}, {"tolower", to_lower}};

int is_of_class(const CtypeObject*, wint_t c, wctype_t mask) {
  if (mask <= 0x8000 || c > 0xFF) return wide_classes(c) & mask;
  // Read once: a switch of LC_CTYPE in another thread may clear it.
  const auto* classes = __atomic_load_n(&_ctype_cmask, __ATOMIC_RELAXED);
  return classes && c >= 0 ? classes[c] & mask >> 16 : 0;
}

template <class Entry>
Entry find_named(const Entry* entries, unsigned count, const char* name) {
  for (; count; ++entries, --count)
    if (strcmp(entries->name, name) == 0) return *entries;
  return {};
}

}  // namespace

constinit CtypeObject c_ctype = {
    .header = LOADABLE_OBJECT_HEADER(OBJECT_CTYPE),
    .towupper = to_upper,
    .towlower = to_lower,
    .wctype = [](const CtypeObject* ctype,
                 const char* name) { return find_named(ctype->classes, ctype->class_count, name).mask; },
    .iswctype = is_of_class,
    .init = copy_nothing,
    .max_wide = 0xFF,
    .class_count = count_of(kClasses),
    .classes = kClasses,
    .transform_count = count_of(kTransforms),
    .transforms = kTransforms,
    .wctrans =
        [](const CtypeObject* ctype, const char* name) {
          return find_named(ctype->transforms, ctype->transform_count, name).method;
        },
    .towctrans = [](const CtypeObject* ctype, wint_t c, wctrans_t transform) { return transform(ctype, c); },
};

int __ctype_init() {
  startup_tables = static_cast<ByteTables*>(malloc(sizeof(ByteTables)));
  if (!startup_tables) {
    print_message(kNoMemoryAtStartMessage);
    return -1;
  }
  *startup_tables = kByteTables;
  _ctype = c_ctype.byte_classes = startup_tables->classes + 1;
  _toupptbl = c_ctype.byte_upper = startup_tables->upper + 1;
  _tolowtbl = c_ctype.byte_lower = startup_tables->lower + 1;
  return 0;
}

void __ctype_term() { free(startup_tables); }

extern "C" {

int isalnum(int c) { return _ctype[c] & _CTYPE_ALNUM; }
int isalpha(int c) { return _ctype[c] & _CTYPE_ALPHA; }
int isblank(int c) { return _ctype[c] & _CTYPE_BLANK; }
int iscntrl(int c) { return _ctype[c] & _CTYPE_CNTRL; }
int isdigit(int c) { return _ctype[c] & _CTYPE_DIGIT; }
int isgraph(int c) { return _ctype[c] & _CTYPE_GRAPH; }
int islower(int c) { return _ctype[c] & _CTYPE_LOWER; }
int isprint(int c) { return _ctype[c] & _CTYPE_PRINT; }
int ispunct(int c) { return _ctype[c] & _CTYPE_PUNCT; }
int isspace(int c) { return _ctype[c] & _CTYPE_SPACE; }
int isupper(int c) { return _ctype[c] & _CTYPE_UPPER; }
int isxdigit(int c) { return _ctype[c] & _CTYPE_XDIGIT; }
int toupper(int c) { return _toupptbl[c]; }
int tolower(int c) { return _tolowtbl[c]; }

int iswalnum(wint_t c) { return wide_classes(c) & _CTYPE_ALNUM; }
int iswalpha(wint_t c) { return wide_classes(c) & _CTYPE_ALPHA; }
int iswblank(wint_t c) { return wide_classes(c) & _CTYPE_BLANK; }
int iswcntrl(wint_t c) { return wide_classes(c) & _CTYPE_CNTRL; }
int iswdigit(wint_t c) { return wide_classes(c) & _CTYPE_DIGIT; }
int iswgraph(wint_t c) { return wide_classes(c) & _CTYPE_GRAPH; }
int iswlower(wint_t c) { return wide_classes(c) & _CTYPE_LOWER; }
int iswprint(wint_t c) { return wide_classes(c) & _CTYPE_PRINT; }
int iswpunct(wint_t c) { return wide_classes(c) & _CTYPE_PUNCT; }
int iswspace(wint_t c) { return wide_classes(c) & _CTYPE_SPACE; }
int iswupper(wint_t c) { return wide_classes(c) & _CTYPE_UPPER; }
int iswxdigit(wint_t c) { return wide_classes(c) & _CTYPE_XDIGIT; }

}  // extern "C"
