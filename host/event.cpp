// Event semaphores. A private one's handle is its index in a table. A shared one lives in a
// SharedObject, and its handle is that object's number with the top bit set.
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>

#include "shared_object.h"
#include "thread.h"

namespace {

struct Event {
  unsigned state;     // a futex: odd while posted; each post and each reset adds 1
  unsigned sleepers;  // threads that are in, or about to enter, the futex wait
};

struct PrivateEvent : Event {
  unsigned users;
  HostEventSem next_free;
};

struct SharedEvent {
  SharedEvent* next;
  HostEventSem handle;
  unsigned users;
  Event* event;
  SharedObject object;
};

constexpr HostEventSem kSharedBit = 0x80000000;
constexpr unsigned kMaxPrivateEvents = 1 << 18;

pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
PrivateEvent private_events[kMaxPrivateEvents];  // entry 0 is never used
HostEventSem last_private, first_free;
SharedEvent* shared_events;

SharedEvent** shared_link(HostEventSem handle) {
  SharedEvent** link = &shared_events;
  while (*link && (*link)->handle != handle) link = &(*link)->next;
  return link;
}

PrivateEvent* find_private(HostEventSem handle) {
  return handle < kMaxPrivateEvents && load(private_events[handle].users) ? &private_events[handle] : nullptr;
}

Futex futex_kind(HostEventSem handle) { return handle & kSharedBit ? Futex::kShared : Futex::kPrivate; }

Event* find(HostEventSem handle) {
  if (!(handle & kSharedBit)) return find_private(handle);
  SystemScope scope(&mutex);
  SharedEvent* shared = *shared_link(handle);
  return shared ? shared->event : nullptr;
}

HostError attach_shared(HostEventSem handle, bool create) {
  char name[16];
  snprintf(name, sizeof name, "%08x", handle);
  SharedObject object;
  if (HostError error = create ? object.create("event", name, sizeof(Event)) : object.open("event", name))
    return error;
  auto* shared = static_cast<SharedEvent*>(malloc(sizeof(SharedEvent)));
  void* memory = shared
                     ? mmap(nullptr, sizeof(Event), PROT_READ | PROT_WRITE, MAP_SHARED, object.descriptor, 0)
                     : MAP_FAILED;
  if (memory == MAP_FAILED) {
    free(shared);
    object.close();
    return HOST_ERROR_NO_MEMORY;
  }
  *shared = {shared_events, handle, 1, static_cast<Event*>(memory), object};
  shared_events = shared;
  return HOST_OK;
}

// The name lies in a folder that every user may write, so it is drawn at random: one that followed from the
// process id could be taken by another user before the process came to make it. A name in use, or somebody
// else's, is passed over, as often as a bound allows, so that a folder that takes no object at all ends the
// attempts.
HostError create_shared(HostEventSem* handle) {
  constexpr int kAttempts = 64;
  HostError error = HOST_ERROR_ALREADY_EXISTS;
  for (int attempt = 0;
       attempt < kAttempts && (error == HOST_ERROR_ALREADY_EXISTS || error == HOST_ERROR_ACCESS_DENIED);
       ++attempt) {
    if (getrandom(handle, sizeof *handle, 0) != sizeof *handle) return last_error();
    *handle |= kSharedBit;
    error = attach_shared(*handle, true);
  }
  return error;
}

HostError create_private(HostEventSem* handle) {
  if (first_free) {
    *handle = first_free;
    first_free = private_events[first_free].next_free;
  } else {
    if (last_private + 1 == kMaxPrivateEvents) return HOST_ERROR_TOO_MANY_HANDLES;
    *handle = ++last_private;
  }
  private_events[*handle] = {{0, 0}, 1, 0};
  return HOST_OK;
}

// True when this call changed the event.
bool set_posted(Event& event, bool posted) {
  for (unsigned state = load(event.state); (state & 1) != posted;)
    if (__atomic_compare_exchange_n(&event.state, &state, state + 1, false, __ATOMIC_SEQ_CST,
                                    __ATOMIC_SEQ_CST))
      return true;
  return false;
}

}  // namespace

void close_shared_events() {
  for (SharedEvent* shared = shared_events; shared; shared = shared->next) shared->object.close();
}

HostError HostCreateEventSem(HostEventSem* handle, unsigned flags, int posted) {
  HostError error;
  {
    SystemScope scope(&mutex);
    error = flags & HOST_SEM_SHARED ? create_shared(handle) : create_private(handle);
  }
  return !error && posted ? HostPostEventSem(*handle) : error;
}

HostError HostOpenEventSem(HostEventSem handle) {
  SystemScope scope(&mutex);
  if (PrivateEvent* event = find_private(handle))
    ++event->users;
  else if (SharedEvent* shared = *shared_link(handle))
    ++shared->users;
  else if (!(handle & kSharedBit) || attach_shared(handle, false))
    return HOST_ERROR_BAD_HANDLE;
  return HOST_OK;
}

HostError HostCloseEventSem(HostEventSem handle) {
  SystemScope scope(&mutex);
  if (PrivateEvent* event = find_private(handle)) {
    if (--event->users == 0) {
      event->next_free = first_free;
      first_free = handle;
    }
    return HOST_OK;
  }
  SharedEvent** link = shared_link(handle);
  SharedEvent* shared = *link;
  if (!shared) return HOST_ERROR_BAD_HANDLE;
  if (--shared->users == 0) {
    *link = shared->next;
    munmap(shared->event, sizeof(Event));
    shared->object.close();
    free(shared);
  }
  return HOST_OK;
}

HostError HostPostEventSem(HostEventSem handle) {
  Event* event = find(handle);
  if (!event) return HOST_ERROR_BAD_HANDLE;
  thread_state.posted = true;
  if (set_posted(*event, true) && load(event->sleepers)) wake_all(event->state, futex_kind(handle));
  return HOST_OK;
}

HostError HostResetEventSem(HostEventSem handle) {
  Event* event = find(handle);
  if (!event) return HOST_ERROR_BAD_HANDLE;
  set_posted(*event, false);
  return HOST_OK;
}

HostError HostWaitEventSem(HostEventSem handle, long milliseconds) {
  Event* event = find(handle);
  if (!event) return HOST_ERROR_BAD_HANDLE;
  unsigned state = load(event->state);
  if (state & 1) return HOST_OK;
  if (!(handle & kSharedBit) && termination_urgency() == kAllStopped) return HOST_ERROR_ABANDONED;

  if (milliseconds == 0) return HOST_ERROR_TIMEOUT;

  // A post that comes while the thread spins finds no sleeper, and makes no system call. One that comes
  // later sees `sleepers` raised, or else changes `state` before the futex wait can begin: each side reads
  // what the other has written.
  Deadline deadline(milliseconds);
  if (spin_until([&] { return load(event->state) != state; })) return HOST_OK;
  // A handler that jumps out leaves `sleepers` too high, which costs later posts only a needless wake.
  __atomic_add_fetch(&event->sleepers, 1, __ATOMIC_SEQ_CST);
  while (load(event->state) == state && deadline.wait(event->state, state, futex_kind(handle))) continue;
  __atomic_sub_fetch(&event->sleepers, 1, __ATOMIC_SEQ_CST);
  return load(event->state) == state ? HOST_ERROR_TIMEOUT : HOST_OK;
}
