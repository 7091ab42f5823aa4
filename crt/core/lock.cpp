// A release that finds waiters hands its slot over as a wake-up: it lowers `wake_taken` and posts the event.
// Whoever raises `wake_taken` again owns that slot. The event is only a reason to look, so a post that
// nobody needed any more does no harm, and wake-ups that come in a row add up.
//
// At every moment, the threads that wait number max(count, 0) plus the wake-ups not yet claimed.
#include "core/lock.h"

#include <qel/sys.h>

namespace {

int load(const int& word) { return __atomic_load_n(&word, __ATOMIC_SEQ_CST); }

bool replace(int& word, int& expected, int value) {
  return __atomic_compare_exchange_n(&word, &expected, value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

bool claim_wake_up(_CrtSem& lock) {
  for (int taken = load(lock.wake_taken); taken < 0;) {
    if (!replace(lock.wake_taken, taken, taken + 1)) continue;
    // Our reset of the event may have hidden a further wake-up from the other waiters.
    if (taken + 1 < 0) HostPostEventSem(lock.event);
    return true;
  }
  return false;
}

// False when it is too late to withdraw: a release has counted on this thread, which now owns a slot.
bool withdraw(_CrtSem& lock) {
  for (;; HostSleep(0)) {
    for (int count = load(lock.count); count > 0;)
      if (replace(lock.count, count, count - 1)) return true;
    if (claim_wake_up(lock)) return false;
  }
}

int result_of(HostError error) { return error ? fail_host(error, _SEM_ERROR) : _SEM_OK; }

int create(_CrtSem* lock, int owners, bool shared) {
  *lock = {.count = -owners, .shared_flag = shared, .private_flag = !shared};
  return result_of(HostCreateEventSem(&lock->event, shared ? HOST_SEM_SHARED : 0, false));
}

}  // namespace

HostError wait_for_slot(_CrtSem& lock, long milliseconds) {
  do {
    if (HostError error = HostWaitEventSem(lock.event, milliseconds)) return withdraw(lock) ? error : HOST_OK;
    HostResetEventSem(lock.event);
  } while (!claim_wake_up(lock));
  return HOST_OK;
}

void wake_waiter(_CrtSem& lock) {
  HostEventSem event = lock.event;  // once the wake-up is there, its taker may destroy the lock
  __atomic_sub_fetch(&lock.wake_taken, 1, __ATOMIC_SEQ_CST);
  HostPostEventSem(event);
  HostSleep(0);
}

int request_failure(HostError error) {
  if (error == HOST_ERROR_TIMEOUT) return _SEM_TIMEOUT;
  if (error == HOST_ERROR_ABANDONED) return _SEM_ERROR;  // the process is ending, and errno may be gone
  return error == HOST_ERROR_INTERRUPTED ? _SEM_INTERRUPTED : result_of(error);
}

extern "C" int _SemCreate(_CrtSem* lock, int owners) { return create(lock, owners, false); }
extern "C" int _SemSharedCreate(_CrtSem* lock, int owners) { return create(lock, owners, true); }
extern "C" int _SemOpen(_CrtSem* lock) { return result_of(HostOpenEventSem(lock->event)); }
extern "C" int _SemClose(_CrtSem* lock) { return result_of(HostCloseEventSem(lock->event)); }
extern "C" int _SemRelease(_CrtSem* lock) { return release_slot(*lock); }

extern "C" int _SemRequest(_CrtSem* lock, long milliseconds) {
  HostError error = take_slot(*lock, milliseconds);
  return error ? request_failure(error) : _SEM_OK;
}
