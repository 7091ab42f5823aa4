// A named piece of memory that the processes of one user share. It is a file in /dev/shm, on which
// every user holds a shared lock: a file that nobody has locked is left over, and counts as absent.
#pragma once

#include "system.h"

#pragma GCC visibility push(hidden)

// All members are called inside a SystemScope.
struct SharedObject {
  int descriptor;
  char path[128];

  HostError create(const char* kind, const char* name, unsigned size);
  HostError open(const char* kind, const char* name);
  // The last user removes the file.
  void close();

 private:
  HostError open_file(const char* kind, const char* name, int flags);
};

// At the end of the process.
void close_shared_memory();
void close_shared_events();

#pragma GCC visibility pop
