// Sharing modes, within a process and between processes.
#pragma once

#include "system.h"

#pragma GCC visibility push(hidden)

// Registers the access and the sharing mode of a HostOpen mode word on an open regular file, for as long
// as any duplicate of the descriptor lives. False when they conflict with those of another opener.
bool claim_sharing(int descriptor, unsigned mode);

// Has anybody opened this regular file through HostOpen? Called inside a SystemScope.
bool is_in_use(const char* path);

// Spans the start of a child, which has copies of all the process's descriptors, and so of their claims.
class ChildStart {
 public:
  ChildStart();
  ~ChildStart();

 private:
  SystemScope scope_;
};

#pragma GCC visibility pop
