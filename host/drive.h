// Drives. C is Linux's root; QEL_DRIVES, such as "D=/srv/data;E=/media/disk", makes others of directories.
#pragma once

#include <limits.h>

#include "system.h"

#pragma GCC visibility push(hidden)

constexpr unsigned kRootDrive = 3;

// 1 for A; 0 for what is not a letter.
inline unsigned drive_number(char letter) {
  unsigned index = (letter | 0x20) - 'a';
  return index < 26 ? index + 1 : 0;
}

inline bool has_drive(const char* name) { return drive_number(name[0]) && name[1] == ':'; }

unsigned current_drive();
inline unsigned drive_of(const char* name) { return has_drive(name) ? drive_number(*name) : current_drive(); }

// A name that depends on no current directory. Used inside a SystemScope.
struct FullName {
  unsigned drive;
  char path[PATH_MAX];  // a "/" before each component, none of which is "." or ".."; empty for the root

  HostError qualify(const char* name);

  // In PATH_MAX bytes.
  HostError to_linux(char* out) const;
  // As programs see it: "C:\usr\lib".
  HostError spell(char* buffer, unsigned size) const;

 private:
  void go_up();
};

#pragma GCC visibility pop
