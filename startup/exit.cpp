// exit and atexit, for programs and modules alike.
#include "exit.h"

#include <qel/sys.h>
#include <stdlib.h>

_CrtExitList own_exit_list;

extern "C" int atexit(void (*function)()) { return _atexit(function, &own_exit_list); }

namespace {

unsigned exiting_thread;  // the first to call exit; 0 before

[[noreturn]] void wait_to_be_stopped() {
  constexpr unsigned kNap = 60 * 60 * 1000;  // milliseconds
  for (;;) _SysSleep(kNap);
}

}  // namespace

// The first caller runs the exit list, whose functions may call exit again. Another thread that calls it
// meanwhile waits until the end of the process stops it.
extern "C" void exit(int code) {
  hand_on_exit(code);
  unsigned self = HostThread.id, first = 0;
  if (!__atomic_compare_exchange_n(&exiting_thread, &first, self, false, __ATOMIC_SEQ_CST,
                                   __ATOMIC_SEQ_CST) &&
      first != self)
    wait_to_be_stopped();
  finish();
  _SysExitProcess(code);
}

// The destructors of static objects take an argument. They wait on a stack, and each has an entry on the
// exit list that runs the top one, which keeps them in order with the functions of atexit.
namespace {

struct Destruction {
  void (*destructor)(void*);
  void* object;
  Destruction* older;
};

Destruction* newest;

void destroy_newest() {
  Destruction due = *newest;
  free(newest);
  newest = due.older;
  due.destructor(due.object);
}

}  // namespace

void* __dso_handle;

extern "C" int __cxa_atexit(void (*destructor)(void*), void* object, void*) {
  auto* entry = static_cast<Destruction*>(malloc(sizeof(Destruction)));
  if (!entry || atexit(destroy_newest)) {
    free(entry);
    return -1;
  }
  *entry = {destructor, object, newest};
  while (
      !__atomic_compare_exchange_n(&newest, &entry->older, entry, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
    continue;
  return 0;
}
