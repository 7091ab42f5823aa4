// What code compiled by g++ calls without being asked to.
#include "common/gxx.h"

#include <qel/cxx.h>
#include <stdlib.h>

// Stands beside each local static that needs initialising. Compiled code tests `done` itself.
struct StaticGuard {
  bool done;
  unsigned owner;  // the thread that is initialising, or 0
};

namespace {

// The initialisations that the thread has begun and not finished, the newest last, each with the stack
// pointer of the code that began it, so that the newer lie deeper. g++ emits no cleanup that would call
// __cxa_guard_abort, since the code it builds here has no exception tables.
struct Initialisation {
  StaticGuard* guard;
  uintptr_t stack;
};

// One nested deeper than this goes unrecorded, and a throw leaves its guard with the thread, as a jump does.
constexpr int kRecordedInitialisations = 16;
__thread Initialisation initialisations[kRecordedInitialisations];

// Gives back a guard that the thread still holds: once given back it may be another thread's.
void give_back(StaticGuard* guard) {
  unsigned self = HostThread.id;
  __atomic_compare_exchange_n(&guard->owner, &self, 0, false, __ATOMIC_RELEASE, __ATOMIC_RELAXED);
}

// Those at or below the stack of a new one have been left by a jump: their frames are gone.
void begin(StaticGuard* guard, uintptr_t stack) {
  while (initialisation_count && initialisations[initialisation_count - 1].stack <= stack)
    --initialisation_count;
  if (initialisation_count < kRecordedInitialisations)
    initialisations[initialisation_count++] = {guard, stack};
}

// With any newer ones, which a jump has left.
void end(StaticGuard* guard) {
  for (int i = initialisation_count; i-- > 0;)
    if (initialisations[i].guard == guard) {
      initialisation_count = i;
      return;
    }
}

}  // namespace

__thread int initialisation_count;

void give_back_initialisations(const void* try_stack) {
  while (initialisation_count && initialisations[initialisation_count - 1].stack < uintptr_t(try_stack))
    give_back(initialisations[--initialisation_count].guard);
}

_QEL_BEGIN

void __cxa_pure_virtual() { __PureVirtualCalled(); }
void __cxa_deleted_virtual() { __NulledVirtualFunction(); }
void __cxa_throw_bad_array_new_length() { abort(); }

// True when the caller is to initialise. An owner that comes back had left the initialiser by a jump, and
// tries again.
int __cxa_guard_acquire(StaticGuard* guard) {
  while (!__atomic_load_n(&guard->done, __ATOMIC_ACQUIRE)) {
    unsigned owner = __sync_val_compare_and_swap(&guard->owner, 0, HostThread.id);
    if (owner == 0 || owner == HostThread.id) {
      begin(guard, uintptr_t(__builtin_frame_address(0)) + 2 * sizeof(void*));
      return true;
    }
    HostSleep(1);
  }
  return false;
}

void __cxa_guard_release(StaticGuard* guard) {
  end(guard);
  __atomic_store_n(&guard->done, true, __ATOMIC_RELEASE);
}

void __cxa_guard_abort(StaticGuard* guard) {
  end(guard);
  __atomic_store_n(&guard->owner, 0, __ATOMIC_RELEASE);
}

_QEL_END
