/*
 * Reads the debug layer's settings from the environment on first use and keeps them in static
 * storage.
 */
#include "memory/debug/settings.h"

#include <qel/sys.h>
#include <stdlib.h>
#include <string.h>

static DebugSettings read_settings() {
  constexpr long kDefaultDepth = 10;
  const char *depth = _SysScanEnv("CPP_HEAP_STACK"), *skip = _SysScanEnv("CPP_HEAP_SKIP");
  const char* comma = skip ? strchr(skip, ',') : nullptr;
  // A depth of 5000 becomes 1024 and -3 becomes 0; "20,100" gives an interval of 20 and 100
  // skipped checks.
  return {.debugger = _SysScanEnv("KTV4ZORP") != nullptr,
          .copy_names = _SysScanEnv("HD_DUPFN") != nullptr,
          .stack_depth = min<long>(max(depth ? atol(depth) : kDefaultDepth, 0L), kMostStackFrames),
          .check_interval = unsigned(skip ? atol(skip) : 0),
          .checks_skipped = unsigned(comma ? atol(comma + 1) : 0)};
}

// Threads that come first together store the same values.
const DebugSettings& debug_settings() {
  static DebugSettings settings;
  static bool known;
  if (!__atomic_load_n(&known, __ATOMIC_ACQUIRE)) {
    settings = read_settings();
    // Must follow the assignment: a thread that reads true with acquire also sees the whole
    // settings.
    __atomic_store_n(&known, true, __ATOMIC_RELEASE);
  }
  return settings;
}
