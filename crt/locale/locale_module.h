// Finding and loading the module that a locale's name stands for.
#pragma once

#include <qel/host.h>
#include <qel/locale_objects.h>

#include "locale/bounded_text.h"

constexpr size_t kMaxLocaleName = 260;
using LocaleFileName = BoundedText<kMaxLocaleName + sizeof ".LCL">;

// The files that may hold a locale. An empty first name is the built-in locale.
struct LocaleFiles {
  explicit LocaleFiles(const char* locale);

  LocaleFileName first, alternative;
  bool is_path = false;  // taken as it stands, not searched for
};

struct LoadedLocale {
  const LocaleRecord* record;  // null: not found
  const LocaleClientTable* client;
};

// Modules are never unloaded: a thread may still be inside one of their methods.
LoadedLocale __locale_load_module(const char* file);

// Looks along LOCPATH only.
LoadedLocale search_locale_module(const char* file);
