// Sharing modes, within a process and between processes.
#pragma once

#include <sys/types.h>

#include "system.h"

#pragma GCC visibility push(hidden)

// Registers the access and the sharing mode of a HostOpen mode word on an open regular file, for as long
// as any duplicate of the descriptor lives. False when they conflict with those of another opener. `file`
// is the file's inode number.
bool claim_sharing(int descriptor, ino_t file, unsigned mode);

// HOST_ERROR_SHARING when somebody has this regular file open through HostOpen, HOST_ERROR_TOO_MANY_HANDLES
// when the process has no handle left to find out with. Called inside a SystemScope.
HostError test_unused(const char* path);

// Spans the start of a child, which has copies of all the process's descriptors, and so of their claims.
class ChildStart {
 public:
  ChildStart();
  ~ChildStart();

 private:
  SystemScope scope_;
};

#pragma GCC visibility pop
