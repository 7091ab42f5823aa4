// A module that throws from its start or its end, as the environment asks.
#include <qel/cxx.h>
#include <qel/runtime.h>
#include <stdlib.h>

static void throw_x() {
  static const __td descriptor = {1, nullptr, "1X:0"};
  __ThrowRecord record;
  char object = 'X';
  __Throw(&record, &descriptor, &object);
}

static struct Starter {
  Starter() {
    if (getenv("THROW_AT_START")) throw_x();
  }
} starter;

extern "C" unsigned _DLL_InitTerm(HostModule, unsigned reason) {
  if (reason == HOST_DETACH && getenv("THROW_AT_END")) throw_x();
  return true;
}
