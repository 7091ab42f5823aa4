/*
 * Turns a locale's name into the names of module files, and loads such a module for its locale
 * record. LocaleFiles only builds names; search_locale_module tries one in each LOCPATH directory
 * until __locale_load_module gives a record. A module is accepted only when its `instantiate`
 * returns a record with the right magic and a recent enough version; otherwise the record is null.
 */
#include "locale/locale_module.h"

#include <qel/sys.h>
#include <stdlib.h>

#include "core/message.h"
#include "locale/c_locale.h"
#include "locale/locpath.h"

namespace {

constexpr char kExtension[] = ".LCL";

LocaleServiceTable services = {malloc, free, _fcvt, atoi, nullptr};

LocaleFileName upper_cased(Text text) {
  LocaleFileName result(text);
  result.change_case(c_ctype.byte_upper);
  return result;
}

}  // namespace

LocaleFiles::LocaleFiles(const char* locale) {
  if (strcmp(locale, "C") == 0 || strcmp(locale, "POSIX") == 0) return;

  const char* backslash = strrchr(locale, '\\');
  is_path = backslash || locale[1] == ':';
  if (is_path) {
    // Looks from the last backslash on, so a dot in a directory's name is not taken for an
    // extension.
    bool has_extension = strchr(backslash ?: locale, '.');
    first.append(upper_cased({locale, strlen(locale)}), has_extension ? "" : kExtension);
    return;
  }

  // language[.codeset][@modifier]
  const char* rest = locale + strcspn(locale, ".@");
  const char* modifier = rest + strcspn(rest, "@");
  LocaleFileName language = upper_cased({locale, size_t(rest - locale)});
  const char* folder = strcmp(upper_cased({modifier, strlen(modifier)}), "@EURO") ? "\\" : "\\euro\\";
  // "de_DE.ISO8859-15@euro" gives DE_DE\euro\ISO8859-15.LCL. Without a codeset, the modifier shows
  // only in `alternative`.
  if (*rest++ == '.') {
    first.append(language, folder, upper_cased({rest, size_t(modifier - rest)}), kExtension);
    return;
  }
  first.append(language, kExtension);
  if (unsigned page; _SysQueryCp(&page) == HOST_OK) {
    const char* padding = page < 10 ? "00" : page < 100 ? "0" : "";
    alternative.append(language, folder, kCodePagePrefix, padding, Decimal(page), kExtension);
  }
}

LoadedLocale __locale_load_module(const char* file) {
  // Set before `instantiate` runs, since the module is handed this one shared table.
  services.anchor = _PGLOBAL_PTR;
  HostModule module;
  if (_SysLoadModule(file, &module)) return {};
  if (void* entry; _SysGetProcAddr(module, "instantiate", &entry) == HOST_OK) {
    LocaleClientTable* client = nullptr;
    const LocaleRecord* record = reinterpret_cast<LocaleInstantiate*>(entry)(&services, &client, &c_locale);
    if (record && record->header.magic == LOADABLE_MAGIC && record->header.version >= LOADABLE_VERSION)
      return {record, client};
  }
  // The caller gets no pointer into a refused module, so this one can go.
  _SysFreeModule(module);
  return {};
}

LoadedLocale search_locale_module(const char* file) {
  using Path = BoundedText<_MAX_PATH + sizeof(LocaleFileName)>;
  LoadedLocale loaded = {};
  Directories directories(Directories::kLocpathOnly);
  for (Text directory; !loaded.record && directories.next(directory);)
    if (Path path(directory, "\\", file); path.fits()) loaded = __locale_load_module(path);
  return loaded;
}
