// LOCPATH: the directories, separated by ";", that hold locales and the files of code-set conversion.
#pragma once

#include "core/nls_path.h"

// The entries of LOCPATH, in order. An empty entry, like ".", is the current directory; no search looks there
// unless LOCPATH says so, since what it finds there is code or data that the program would trust.
class Directories {
 public:
  enum Ending { kLocpathOnly, kThenDefault };  // the default: where the converters are installed
  explicit Directories(Ending ending);

  // False after the last.
  bool next(Text& directory);

 private:
  const char *list_, *default_;
};
