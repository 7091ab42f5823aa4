// Switching the locale. A switch is prepared aside and installed only once every module has loaded, so one
// that fails leaves nothing to undo.
#include <ctype.h>
#include <qel/sys.h>
#include <stdlib.h>
#include <time.h>

#include "core/anchor.h"
#include "core/guard.h"
#include "core/lock.h"
#include "locale/c_locale.h"
#include "locale/current.h"
#include "locale/locale_module.h"

namespace {

constexpr int kCategories = LC_SYNTAX + 1;
constexpr const char* kVariables[kCategories] = {"LC_COLLATE", "LC_CTYPE", "LC_NUMERIC",  "LC_MONETARY",
                                                 "LC_TIME",    "LC_TOD",   "LC_MESSAGES", "LC_SYNTAX"};
constexpr int kLoadOrder[kCategories] = {LC_COLLATE, LC_CTYPE,    LC_MONETARY, LC_NUMERIC,
                                         LC_TIME,    LC_MESSAGES, LC_SYNTAX,   LC_TOD};

// Where a category comes from.
struct Source {
  char name[kMaxLocaleName + 1] = "C";  // the last byte is always 0, even while the name changes
  char file[sizeof(LocaleFileName)] = "";
  LoadedLocale locale = {&c_locale, nullptr};
};

struct Sources {
  Source of[kCategories];
};

// All guarded by __locale_sem.
constinit Sources installed;
char joined_names[kCategories * (kMaxLocaleName + 1)];
LocaleRecord composite;  // current while the categories come from different records
lconv composite_conventions;

bool covers(int request, int category) { return request == LC_ALL || request == category; }

// ---- Names ----

const char* name_from_environment(int category) {
  const char* variables[] = {"LC_ALL", kVariables[category], "LANG"};
  for (const char* variable : variables)
    if (const char* value = getenv(variable); value && *value) return value;
  return "C";
}

// The category's item of a list separated by commas. A start of null: the list is too short.
Text name_from_list(const char* list, int request, int category) {
  Text item = {"", 0};
  int count = 0;
  for (bool more = true; more; ++count) {
    size_t length = strcspn(list, ",");
    if (count == category) item = {list, min(length, kMaxLocaleName)};
    more = list[length];
    list += length + 1;
  }
  // A list for all categories may leave out the last.
  if (count < (request == LC_ALL ? kCategories - 1 : kCategories)) return {};
  return item.length ? item : Text{"C", 1};
}

bool resolve_name(Source& source, const char* locale, int request, int category) {
  const char* whole = *locale ? locale : name_from_environment(category);
  Text name = strchr(locale, ',') ? name_from_list(locale, request, category) : Text{whole, strlen(whole)};
  if (!name.start || name.length > kMaxLocaleName) return false;
  memcpy(source.name, name.start, name.length);
  source.name[name.length] = '\0';
  return true;
}

// Names are short, and a query compares eight of them: a call for each would cost more than the comparing.
bool same_name(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

char* query_name(int request) {
  if (request != LC_ALL) return installed.of[request].name;
  // Joining is left to the names that differ, so that a query of one locale copies nothing.
  bool uniform = true;
  for (const Source& source : installed.of) uniform &= same_name(source.name, installed.of[0].name);
  if (uniform) return installed.of[0].name;
  char* end = joined_names;
  for (const Source& source : installed.of) {
    end += strlen(strcpy(end, source.name));
    *end++ = ',';
  }
  end[-1] = '\0';
  return joined_names;
}

// ---- Loading ----

// A file that some category already uses, or is about to, is not loaded again.
bool load_file(Source& source, const Sources& pending, const LocaleFileName& file, bool is_path) {
  if (!file.fits()) return false;
  LoadedLocale loaded = {*file ? nullptr : &c_locale, nullptr};
  const Sources* in_use[] = {&pending, &installed};
  for (const Sources* sources : in_use)
    for (const Source& other : sources->of)
      if (strcmp(other.file, file) == 0) loaded = other.locale;
  if (!loaded.record) loaded = is_path ? __locale_load_module(file) : search_locale_module(file);
  if (!loaded.record) return false;
  source.locale = loaded;
  strcpy(source.file, file);
  return true;
}

bool load(Source& source, const Sources& pending) {
  LocaleFiles files(source.name);
  return load_file(source, pending, files.first, files.is_path) ||
         (*files.alternative && load_file(source, pending, files.alternative, false));
}

bool prepare(Sources& pending, int request, const char* locale) {
  for (int category = 0; category < kCategories; ++category)
    if (covers(request, category) && !resolve_name(pending.of[category], locale, request, category))
      return false;
  for (int category : kLoadOrder)
    if (covers(request, category) && !load(pending.of[category], pending)) return false;
  return true;
}

// ---- Installing ----

// The code page that a name such as "Ovrin-932" stands for, or 0.
unsigned code_page_of(const char* codeset) {
  size_t prefix = strlen(kCodePagePrefix);
  if (strncmp(codeset, kCodePagePrefix, prefix)) return 0;
  const char* digits = codeset + prefix;
  return digits[strspn(digits, "0123456789")] ? 0 : atoi(digits);
}

unsigned country_of(unsigned code_page) {
  constexpr HostCountryCode kDoubleBytePages[] = {{81, 932}, {81, 942}, {82, 934}, {82, 944}, {82, 949},
                                                  {86, 936}, {86, 946}, {88, 938}, {88, 948}, {88, 950}};
  for (auto& page : kDoubleBytePages)
    if (page.code_page == code_page) return page.country;
  return 0;
}

void install_charmap(const LoadedLocale& from) {
  const CharmapObject* charmap = current_locale.charmap = from.record->charmap;
  _mb_cur_max = charmap->max_bytes;
  unsigned code_page = from.client ? code_page_of(charmap->codeset) : 0;
  HostCountryCode code = {country_of(code_page), code_page};
  if (anchor.lead_bytes && _SysQueryDBCSEnv(kLeadByteTableSize, &code, anchor.lead_bytes))
    anchor.lead_bytes[0] = 0;
}

// Each index follows the pages that it leads to.
void install_ctype(const CtypeObject* ctype) {
  current_locale.ctype = ctype;
  _ctype = ctype->byte_classes;
  _ctype_cmask = ctype->high_classes;
  _toupptbl = ctype->byte_upper;
  _tolowtbl = ctype->byte_lower;
  _ctype_mask = ctype->class_pages;
  _ctype_ctypeidx = ctype->class_index;
  _ctype_upper = ctype->upper_pages;
  _ctype_upperidx = ctype->upper_index;
  _ctype_lower = ctype->lower_pages;
  _ctype_loweridx = ctype->lower_index;
}

void install_tod(const TodObject* tod) {
  current_locale.tod = tod;
  _tzname[0] = const_cast<char*>(tod->standard_name);
  _tzname[1] = const_cast<char*>(tod->daylight_name);
  _timezone = tod->minutes_west * 60;
  _daylight = tod->daylight_name != nullptr;
}

void install_syntax(const SyntaxObject* syntax) {
  current_locale.syntax = syntax;
  current_syntax = {syntax->codeset,        *syntax->backslash,     *syntax->right_bracket,
                    *syntax->left_bracket,  *syntax->right_brace,   *syntax->left_brace,
                    *syntax->circumflex,    *syntax->tilde,         *syntax->exclamation_mark,
                    *syntax->number_sign,   *syntax->vertical_line, *syntax->dollar_sign,
                    *syntax->commercial_at, *syntax->grave_accent};
}

void install_category(int category) {
  const LocaleRecord& record = *installed.of[category].locale.record;
  switch (category) {
    case LC_COLLATE: current_locale.collate = record.collate; break;
    case LC_CTYPE: install_ctype(record.ctype); break;
    case LC_NUMERIC: current_locale.numeric = record.numeric; break;
    case LC_MONETARY: current_locale.monetary = record.monetary; break;
    case LC_TIME: current_locale.time = record.time; break;
    case LC_TOD: install_tod(record.tod); break;
    case LC_MESSAGES: current_locale.resp = record.resp; break;
    case LC_SYNTAX: install_syntax(record.syntax); break;
  }
}

// A record of the current objects, with the methods of `model`.
const LocaleRecord* compose(const LocaleRecord& model) {
  // What the init method leaves alone keeps its value.
  if (const LocaleRecord* old = current_locale.record; old != &composite) {
    memcpy(composite.items, old->items, sizeof composite.items);
    if (old->conventions) composite_conventions = *old->conventions;
  }
  composite.header = LOADABLE_OBJECT_HEADER(OBJECT_LOCALE);
  composite.nl_langinfo = model.nl_langinfo;
  composite.localeconv = model.localeconv;
  composite.init = model.init;
  composite.reserved = model.reserved;
  composite.conventions = &composite_conventions;
  composite.charmap = current_locale.charmap;
  composite.collate = current_locale.collate;
  composite.ctype = current_locale.ctype;
  composite.monetary = current_locale.monetary;
  composite.numeric = current_locale.numeric;
  composite.resp = current_locale.resp;
  composite.time = current_locale.time;
  composite.tod = current_locale.tod;
  composite.syntax = current_locale.syntax;
  if (composite.init) composite.init(&composite);
  return &composite;
}

void inform(const LocaleClientTable& client) {
  *client.record = current_locale.record;
  *client.ctype = current_locale.ctype;
  *client.charmap = current_locale.charmap;
  *client.collate = current_locale.collate;
  *client.monetary = current_locale.monetary;
  *client.numeric = current_locale.numeric;
  *client.time = current_locale.time;
  *client.resp = current_locale.resp;
  *client.syntax = current_locale.syntax;
  *client.tod = current_locale.tod;
  *client.byte_classes = _ctype;
  *client.upper_index = _ctype_upperidx;
  *client.lower_index = _ctype_loweridx;
  *client.upper_pages = _ctype_upper;
  *client.lower_pages = _ctype_lower;
  *client.class_index = _ctype_ctypeidx;
  *client.high_classes = _ctype_cmask;
  *client.class_pages = _ctype_mask;
  *client.byte_upper = _toupptbl;
  *client.byte_lower = _tolowtbl;
  *client.max_bytes = _mb_cur_max;
}

void install(int request) {
  const LocaleRecord* model = installed.of[request == LC_ALL ? LC_TOD : request].locale.record;
  bool one_record = request == LC_ALL;
  for (int category = 0; category < kCategories; ++category) {
    if (covers(request, category)) install_category(category);
    one_record &= installed.of[category].locale.record == model;
  }
  if (covers(request, LC_CTYPE))
    install_charmap(installed.of[LC_CTYPE].locale);
  else if (request == LC_COLLATE)
    install_charmap(installed.of[LC_COLLATE].locale);
  current_locale.record = one_record ? model : compose(*model);

  for (const Source& source : installed.of)
    if (source.locale.client) inform(*source.locale.client);
}

// A module's code runs under the lock, and may leave setlocale by a jump or a C++ exception, past the lock's
// scope. The lock then goes back, with the thread's must-complete count: as the search passes, for a C++
// exception, whose clause runs before the frames are unwound. What it guards is whole: a switch is installed
// only once every module has loaded, and the modules hear of it last.
struct ModulesMayLeave : HandlerFrame {
  ModulesMayLeave() : HandlerFrame(on_leaving) {}

  static int on_leaving(HostExceptionReport* report, HostExceptionRegistration* record, HostContext*, void*) {
    auto* frame = static_cast<ModulesMayLeave*>(record);
    if (leaves_for_good(*report) && frame->holding) {
      frame->holding = false;
      release_slot(__locale_sem);
      HostExitMustComplete();
    }
    return HOST_CONTINUE_SEARCH;
  }

  bool holding = true;
};

// Null on failure.
char* switch_locale(int request, const char* locale) {
  ScopedLock lock(__locale_sem, "setlocale");
  if (!lock) return nullptr;
  ModulesMayLeave modules;
  if (locale) {
    Sources pending = installed;
    if (!prepare(pending, request, locale)) return nullptr;
    installed = pending;
    install(request);
  }
  return query_name(request);
}

}  // namespace

const char* locale_name_unlocked(int category) { return installed.of[category].name; }

extern "C" char* setlocale(int category, const char* locale) {
  Guard guard;
  if (category < LC_ALL || category >= kCategories) return nullptr;
  char* name = switch_locale(category, locale);
  // A module may work out its conventions on the first call.
  if (name && locale) localeconv();
  return name;
}
