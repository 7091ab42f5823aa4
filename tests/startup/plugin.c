/* A module that tells of each step of its life. */
#include <io.h>
#include <qel/runtime.h>
#include <qel/sys.h>
#include <stdlib.h>
#include <string.h>

/* Writes a word at each step of the module's load and unload; environment variables silence it,
   refuse the load, stall it, or call exit from inside a step. */
static void tell(const char* text) {
  if (!getenv("QUIET")) _write(1, text, strlen(text));
}
static void at_exit(void) {
  tell("module-exit ");
  if (getenv("EXIT_AGAIN")) exit(8);
}

unsigned _DLL_InitTerm(HostModule module, unsigned reason) {
  tell(reason == HOST_ATTACH ? "attach " : "detach ");
  if (reason == HOST_DETACH && getenv("EXIT_AT_DETACH")) exit(8);
  return module && !getenv("REFUSE");
}

__attribute__((destructor)) static void destruct(void) { tell("module-destructor "); }

__attribute__((constructor)) static void construct(void) {
  /* Registered before the exits that follow, so an exit during start still runs the handler. */
  atexit(at_exit);
  if (getenv("EXIT_AT_START")) exit(9);
  if (getenv("START_FOR_EVER"))
    for (;;) _SysSleep(1000);
}

int twice(int value) { return 2 * value; }
void leave(int code) { exit(code); }
extern int __ordinal_7(int) __attribute__((alias("twice")));
