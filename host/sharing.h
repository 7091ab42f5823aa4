// Sharing modes, within a process and between processes.
#pragma once

#include "system.h"

#pragma GCC visibility push(hidden)

// Registers the access and the sharing mode of a HostOpen mode word on an open regular file, for as long
// as any duplicate of the descriptor lives. False when they conflict with those of another opener.
bool claim_sharing(int descriptor, unsigned mode);

#pragma GCC visibility pop
