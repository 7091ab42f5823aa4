// A file's status in the host's terms.
#pragma once

#include <sys/stat.h>

#include "system.h"

#pragma GCC visibility push(hidden)

// The read-only attribute is the owner's write permission, and binds the superuser too.
inline bool is_read_only(const struct stat& status) { return !(status.st_mode & S_IWUSR); }

// Called inside a SystemScope. Fills in the record even when the size does not fit.
HostError describe_file(const struct stat& status, HostFileInfo& info);

#pragma GCC visibility pop
