#include "io/environment.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "core/anchor.h"
#include "core/guard.h"
#include "core/lock.h"

char** _environ;

namespace {

constexpr size_t kGrowth = 16;

bool reserve(size_t count) {
  void* array = realloc(anchor.environment, (round_up(count, kGrowth) + 1) * sizeof(char*));
  if (array) _environ = anchor.environment = static_cast<char**>(array);
  return array;
}

// Names compare without regard to case. `bare` also accepts an entry that is nothing but the name.
// The first character is compared here: it rules out nearly every entry without a call. The case tables
// may not exist yet while the environment is still empty.
char** find(const char* name, size_t length, bool bare) {
  if (!anchor.environment || !*anchor.environment) return nullptr;
  const short* lower = _tolowtbl;
  short first = length ? lower[uint8_t(*name)] : 0;
  for (char** entry = anchor.environment; *entry; ++entry)
    if ((!length || lower[uint8_t(**entry)] == first) && memicmp(*entry, name, length) == 0 &&
        ((*entry)[length] == '=' || (bare && !(*entry)[length])))
      return entry;
  return nullptr;
}

// There is room for it.
void append(const char* assignment) {
  anchor.environment[anchor.environment_count + 1] = nullptr;
  anchor.environment[anchor.environment_count++] = const_cast<char*>(assignment);
  anchor.environment_size += strlen(assignment) + 1;
}

}  // namespace

int environment_init() {
  size_t count = 0;
  for (char* entry = anchor.process->environment; *entry; entry += strlen(entry) + 1) ++count;
  if (!reserve(count)) return -1;
  anchor.environment[0] = nullptr;
  while (anchor.environment_count < count) append(anchor.process->environment + anchor.environment_size);
  return 0;
}

void environment_term() {
  free(anchor.environment);
  _environ = anchor.environment = nullptr;
  anchor.environment_count = anchor.environment_size = 0;
}

char* getenv_unlocked(const char* name) {
  size_t length = strlen(name);
  char** entry = find(name, length, false);
  return entry ? *entry + length + 1 : nullptr;
}

extern "C" char* getenv(const char* name) {
  if (!name) return nullptr;
  Guard guard;
  ScopedLock lock(anchor.environment_lock, "getenv", 194);
  return lock ? getenv_unlocked(name) : nullptr;
}

extern "C" int _putenv(const char* assignment) {
  if (!assignment) return -1;
  Guard guard;
  ScopedLock lock(anchor.environment_lock, "_putenv", 289);
  if (!lock) return -1;

  size_t length = strcspn(assignment, "=");
  bool has_value = assignment[length];
  if (char** entry = find(assignment, length, true)) {
    anchor.environment_size -= strlen(*entry) + 1;
    if (has_value) {
      *entry = const_cast<char*>(assignment);
      anchor.environment_size += strlen(assignment) + 1;
    } else {
      memmove(entry, entry + 1, (anchor.environment + anchor.environment_count-- - entry) * sizeof *entry);
    }
  } else if (has_value) {
    if (anchor.environment_count % kGrowth == 0 && !reserve(anchor.environment_count + 1))
      return fail(ERT_NOMEM, -1);
    append(assignment);
  }
  return 0;
}
