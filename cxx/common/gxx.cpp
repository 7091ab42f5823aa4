// What code compiled by g++ calls without being asked to.
#include <qel/cxx.h>
#include <stdlib.h>

// Stands beside each local static that needs initialising. Compiled code tests `done` itself.
struct StaticGuard {
  bool done;
  unsigned owner;  // the thread that is initialising, or 0
};

_QEL_BEGIN

void __cxa_pure_virtual() { __PureVirtualCalled(); }
void __cxa_deleted_virtual() { __NulledVirtualFunction(); }
void __cxa_throw_bad_array_new_length() { abort(); }

// True when the caller is to initialise. An owner that comes back had left the initialiser by a jump or a
// throw, and tries again.
int __cxa_guard_acquire(StaticGuard* guard) {
  while (!__atomic_load_n(&guard->done, __ATOMIC_ACQUIRE)) {
    unsigned owner = __sync_val_compare_and_swap(&guard->owner, 0, HostThread.id);
    if (owner == 0 || owner == HostThread.id) return true;
    HostSleep(1);
  }
  return false;
}

void __cxa_guard_release(StaticGuard* guard) { __atomic_store_n(&guard->done, true, __ATOMIC_RELEASE); }
void __cxa_guard_abort(StaticGuard* guard) { __atomic_store_n(&guard->owner, 0, __ATOMIC_RELEASE); }

_QEL_END
