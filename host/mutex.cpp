// Mutex semaphores. A handle is an index in a table.
#include "thread.h"

namespace {

struct Mutex {
  unsigned owner;  // a futex: a thread's id, or one of the two values below
  unsigned depth;  // requests of the owner that are not yet released
  unsigned waiters;
  bool open;
};

constexpr unsigned kFree = 0, kAbandoned = -1;
constexpr unsigned kMaxMutexes = 1 << 16;

pthread_mutex_t table_mutex = PTHREAD_MUTEX_INITIALIZER;
Mutex mutexes[kMaxMutexes];  // entry 0 is never used
HostMutexSem last_used;

Mutex* find(HostMutexSem handle) {
  return handle < kMaxMutexes && load(mutexes[handle].open) ? &mutexes[handle] : nullptr;
}

bool is_available(unsigned owner) { return owner == kFree || owner == kAbandoned; }

// Every sleeper looks again after it wakes, and sleeps again unless it takes the mutex, so one is enough.
void give_up(Mutex& mutex, unsigned state) {
  store(mutex.owner, state);
  if (load(mutex.waiters)) wake_one(mutex.owner);
}

}  // namespace

void abandon_mutexes() {
  for (HostMutexSem handle = load(last_used); handle; --handle)
    if (load(mutexes[handle].owner) == HostThread.id) give_up(mutexes[handle], kAbandoned);
}

HostError HostCreateMutexSem(HostMutexSem* handle, int owned) {
  SystemScope scope(&table_mutex);
  HostMutexSem unused = 1;
  while (find(unused)) ++unused;
  if (unused == kMaxMutexes) return HOST_ERROR_TOO_MANY_HANDLES;
  if (unused > last_used) store(last_used, unused);
  mutexes[unused] = {owned ? HostThread.id : kFree, 1, 0, true};
  *handle = unused;
  return HOST_OK;
}

HostError HostCloseMutexSem(HostMutexSem handle) {
  SystemScope scope(&table_mutex);
  Mutex* mutex = find(handle);
  if (!mutex) return HOST_ERROR_BAD_HANDLE;
  if (!is_available(load(mutex->owner))) return HOST_ERROR_SEM_BUSY;
  store(mutex->open, false);
  return HOST_OK;
}

HostError HostRequestMutexSem(HostMutexSem handle, long milliseconds) {
  Mutex* mutex = find(handle);
  if (!mutex) return HOST_ERROR_BAD_HANDLE;
  if (load(mutex->owner) == HostThread.id) {
    ++mutex->depth;
    return HOST_OK;
  }
  bool may_spin = milliseconds != 0;  // once: after a sleep the thread would only go on losing races
  for (Deadline deadline(milliseconds);;) {
    unsigned owner = load(mutex->owner);
    // An owner that the end of the process has stopped will never release it.
    if (is_available(owner) || termination_urgency() == kAllStopped) {
      if (!__sync_bool_compare_and_swap(&mutex->owner, owner, HostThread.id)) continue;
      mutex->depth = 1;
      return owner == kFree ? HOST_OK : HOST_ERROR_ABANDONED;
    }
    if (may_spin) {
      may_spin = false;
      if (spin_until([&] { return is_available(load(mutex->owner)); })) continue;
    }
    __atomic_add_fetch(&mutex->waiters, 1, __ATOMIC_SEQ_CST);
    bool in_time = deadline.wait(mutex->owner, owner);
    __atomic_sub_fetch(&mutex->waiters, 1, __ATOMIC_SEQ_CST);
    if (!in_time) return HOST_ERROR_TIMEOUT;
  }
}

HostError HostReleaseMutexSem(HostMutexSem handle) {
  Mutex* mutex = find(handle);
  if (!mutex) return HOST_ERROR_BAD_HANDLE;
  if (load(mutex->owner) != HostThread.id) return HOST_ERROR_NOT_OWNER;
  if (--mutex->depth == 0) give_up(*mutex, kFree);
  return HOST_OK;
}
