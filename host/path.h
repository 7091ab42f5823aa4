// From the names that programs use to the names that Linux uses.
#pragma once

#include <limits.h>

#include "system.h"

#pragma GCC visibility push(hidden)

struct LinuxPath {
  char text[PATH_MAX];

  // Translates the separators and the drive, and gives each component that does not exist as spelled the
  // spelling of an entry that differs only in case. The file itself need not exist. The name of an entry that
  // is to be made keeps its own spelling: no other entry could take its place.
  HostError resolve(const char* name, bool new_entry = false);

  // The two steps of resolve, for a caller that tries the name as spelled first: translate does all but the
  // matching of case, which respell then does; respell is true when it changed the name.
  HostError translate(const char* name);
  bool respell();

  // The error for a name that Linux did not find: is it the file that is missing, or its directory?
  HostError not_found();

  // The error for a call on this name that has just failed.
  HostError failure();
};

// Copies a name into PATH_MAX bytes, with "/" for either separator.
HostError copy_with_slashes(const char* name, char* out);

// A list of directories such as PATH. A ":" that is not a drive's separates them as a ";" does.
class DirectoryList {
 public:
  explicit DirectoryList(const char* list) : rest_(list && *list ? list : nullptr) {}

  // Stores the next one in PATH_MAX bytes. One that begins with "/" came from Linux, and is put on drive C.
  bool next(char* directory);

 private:
  const char* rest_;
};

// The file `name` in the directory that holds the libraries. False when there is none.
bool find_beside_libraries(const char* name, LinuxPath& path);

// True for a name with neither a drive nor a directory.
bool is_bare_name(const char* name);

#pragma GCC visibility pop
