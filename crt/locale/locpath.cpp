/*
 * Walks the LOCPATH string where the environment keeps it, without a copy, and then the default
 * directory if asked for.
 */
#include "locale/locpath.h"

#include <stdlib.h>
#include <string.h>

namespace {

constexpr char kDefaultDirectory[] = "\\ovrincpp\\locale";

}  // namespace

Directories::Directories(Ending ending) : list_(getenv("LOCPATH")), default_(nullptr) {
  if (list_ && !*list_) list_ = nullptr;
  if (ending == kThenDefault && (!list_ || strcmp(list_, kDefaultDirectory))) default_ = kDefaultDirectory;
}

bool Directories::next(Text& directory) {
  // Swapping empties `default_`, so it comes once.
  if (!list_) swap(list_, default_);
  if (!list_) return false;
  directory = next_nls_pattern(list_);
  if (!directory.length) directory = {".", 1};
  return true;
}
