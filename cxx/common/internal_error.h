#pragma once

#include "core/message.h"

// What _InternalError is to the C library, which does not export it.
[[noreturn, gnu::cold]] inline void internal_error(const char* name, int line) {
  constexpr int kFatalExitCode = 99;
  print_message(kInternalErrorMessage, name, Decimal(line));
  _exit(kFatalExitCode);
}
