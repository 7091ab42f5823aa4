// Counting locks as the library holds them.
#pragma once

#include <qel/lock.h>

#include "core/error.h"

// The contended halves. A request that fails has given its slot back.
[[gnu::cold]] HostError wait_for_slot(_CrtSem& lock, long milliseconds);
[[gnu::cold]] void wake_waiter(_CrtSem& lock);

// Turns a failed wait into the result of _SemRequest, and sets errno where that does.
[[gnu::cold]] int request_failure(HostError error);

inline HostError take_slot(_CrtSem& lock, long milliseconds) {
  // A count below 0 before the request had a slot free. Told that way, the test needs no more than the add.
  if (__atomic_fetch_add(&lock.count, 1, __ATOMIC_SEQ_CST) < 0) return HOST_OK;
  return wait_for_slot(lock, milliseconds);
}

// The same without limit, for a thread that may hold the lock itself: only where the lock is taken does it
// ask `held_here()`, and a thread that holds it gives up at once with HOST_ERROR_TIMEOUT, since its wait
// would be for itself. No release can come meanwhile, so the request is withdrawn whole.
template <class HeldHere>
[[gnu::always_inline]] inline HostError take_slot_unless_held(_CrtSem& lock, HeldHere held_here) {
  if (__atomic_fetch_add(&lock.count, 1, __ATOMIC_SEQ_CST) < 0) return HOST_OK;
  return wait_for_slot(lock, held_here() ? 0 : HOST_WAIT_FOREVER);
}

inline int release_slot(_CrtSem& lock) {
  if (__atomic_sub_fetch(&lock.count, 1, __ATOMIC_SEQ_CST) >= 0) wake_waiter(lock);
  return _SEM_OK;
}

// Owns a lock for a scope, waiting without limit. The end of the process lets the thread finish the scope.
//
//   ScopedLock lock(heap->lock, "malloc");
//   if (!lock) return nullptr;
//
// A function that declares a Guard first may take a GuardedLock instead: the Guard already holds the end of
// the process back until the function returns, so the lock leaves out the thread's must-complete count.
template <bool kCounted>
class LockScope {
 public:
  [[gnu::always_inline]] LockScope(_CrtSem& lock, const char* name, int line = __builtin_LINE())
      : LockScope(lock, name, line, [] { return false; }) {}

  // Where the calling thread may hold the lock already: see take_slot_unless_held.
  template <class HeldHere>
  [[gnu::always_inline]] LockScope(_CrtSem& lock, const char* name, int line, HeldHere held_here)
      : lock_(&lock), name_(name), line_(line) {
    if (kCounted) HostEnterMustComplete();
    if (HostError error = take_slot_unless_held(lock, held_here)) {
      lock_ = nullptr;
      error_ = error;
      request_failure(error);
    }
  }

  LockScope(const LockScope&) = delete;

  // Whether the scope counts itself in the thread's must-complete word.
  static constexpr bool counted = kCounted;

  [[gnu::always_inline]] ~LockScope() {
    if (lock_ && release_slot(*lock_)) _InternalError(name_, line_);
    if (kCounted) HostExitMustComplete();
  }

  explicit operator bool() const { return lock_; }

  // Why the lock could not be had: HOST_ERROR_ABANDONED once the end of the process has stopped its owner.
  HostError error() const { return error_; }

  // For a caller that has no way to fail.
  void require(int line) const {
    if (!lock_) _InternalError(name_, line);
  }

 private:
  _CrtSem* lock_;
  const char* name_;
  int line_;
  HostError error_;  // set only when the lock could not be had
};

using ScopedLock = LockScope<true>;
using GuardedLock = LockScope<false>;
