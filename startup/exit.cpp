// exit and atexit, for programs and modules alike.
#include "exit.h"

#include <malloc.h>
#include <qel/sys.h>
#include <stdlib.h>

_CrtExitList own_exit_list;

namespace {

unsigned running_thread;  // holds the list's lock while it runs the list; 0 before and after

}  // namespace

// The thread that runs the list may still add to it: it lets the lock go for that. Its list stands still
// meanwhile, between two of its functions. Another thread is too late for the list by then, and is refused at
// once: an exit function may be waiting for that thread.
extern "C" int atexit(void (*function)()) {
  unsigned runner = __atomic_load_n(&running_thread, __ATOMIC_ACQUIRE);
  if (!runner) return _atexit(function, &own_exit_list);
  if (runner != HostThread.id) return 1;
  _SemRelease(&own_exit_list.lock);
  int refused = _atexit(function, &own_exit_list);
  _SemRequest(&own_exit_list.lock, HOST_WAIT_FOREVER);
  return refused;
}

// Other threads go on while exit runs the list: one that was adding to it as the run began waits, and gets in
// when the running thread lets the lock go to add to the list itself, or is refused at the end of the run. An
// exit function that calls exit goes on with the list that it is running.
void run_own_exit_list() {
  unsigned self = HostThread.id;
  if (running_thread != self) {
    _SemRequest(&own_exit_list.lock, HOST_WAIT_FOREVER);
    __atomic_store_n(&running_thread, self, __ATOMIC_RELEASE);
  }
  __run_exit_list(&own_exit_list);
  __atomic_store_n(&running_thread, 0u, __ATOMIC_RELEASE);
  _SemRelease(&own_exit_list.lock);
}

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
// exit list that runs the newest one, which keeps them in order with the functions of atexit. Threads push
// on the stack while the thread that runs the list takes from it: only that one takes entries off.
namespace {

// An entry goes on the stack before its registration, which a thread that runs the list may call at once,
// and is that thread's to take once the registration is decided.
enum class Registration : unsigned char { kUnderWay, kAccepted, kRefused };

struct Destruction {
  void (*destructor)(void*);
  void* object;
  Destruction* older;
  Registration registration;
};

Destruction* newest;

// `link` points to `entry`, or did: newer entries may have come on top of one that was the newest.
void take_off(Destruction** link, Destruction* entry) {
  if (link == &newest) {
    Destruction* top = entry;
    if (__atomic_compare_exchange_n(&newest, &top, entry->older, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
      return;
    for (link = &top->older; *link != entry;) link = &(*link)->older;
  }
  *link = entry->older;
}

// Each call destroys the newest object whose registration was accepted. On its way it clears off the entries
// of refused ones, and passes over those still under way, whose threads will yet write in them. Each call
// stands for an accepted registration, so one that finds none waits a while for a thread that has just been
// accepted to say so: a module's list runs after the end of the process has stopped the other threads, and
// one stopped there never will.
void destroy_newest() {
  constexpr int kNaps = 1000;  // of a millisecond
  for (int nap = 0; nap <= kNaps; ++nap, _SysSleep(1)) {
    Destruction** link = &newest;
    while (Destruction* entry = __atomic_load_n(link, __ATOMIC_ACQUIRE)) {
      Registration registration = __atomic_load_n(&entry->registration, __ATOMIC_ACQUIRE);
      if (registration == Registration::kUnderWay) {
        link = &entry->older;
        continue;
      }
      take_off(link, entry);
      Destruction due = *entry;
      free(entry);
      if (registration == Registration::kAccepted) return due.destructor(due.object);
    }
  }
}

}  // namespace

void* __dso_handle;

// Its record waits for the end of the process, by when a heap of the program's own that is the default here
// may be gone.
extern "C" int __cxa_atexit(void (*destructor)(void*), void* object, void*) {
  auto* entry = static_cast<Destruction*>(_umalloc_ptr(_runtime_heap(), sizeof(Destruction)));
  if (!entry) return -1;
  *entry = {destructor, object, newest, Registration::kUnderWay};
  while (
      !__atomic_compare_exchange_n(&newest, &entry->older, entry, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
    continue;
  int refused = atexit(destroy_newest);
  __atomic_store_n(&entry->registration, refused ? Registration::kRefused : Registration::kAccepted,
                   __ATOMIC_RELEASE);
  return refused ? -1 : 0;
}
