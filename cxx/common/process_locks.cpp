// The three process-wide locks.
#include <qel/kit.h>
#include <stdlib.h>

#include <new>

#include "common/static_table.h"

// The objects are defined as their one word, so that g++ does not construct them: the table does.
#pragma GCC visibility push(default)
HostMutexSem locales_storage asm("_ZSt14_Mutex_Locales");
HostMutexSem mallocs_storage asm("_ZSt14_Mutex_Mallocs");
HostMutexSem streams_storage asm("_ZSt14_Mutex_Streams");
#pragma GCC visibility pop
// std::_Lock is laid over each word above, so it must hold the handle and nothing more.
static_assert(sizeof(std::_Lock) == sizeof(HostMutexSem));

namespace {

template <std::_Lock& lock>
void create(int) {
  new (&lock) std::_Lock;
  // This is the library's own atexit: the lock is closed when unload runs the private exit list,
  // which comes before the table's terminators, so those run without it.
  atexit([] { lock.~_Lock(); });
}

STATIC_RECORD locales_record = {nullptr, create<std::_Mutex_Locales>, kLocalesLockPriority};
STATIC_RECORD streams_record = {nullptr, create<std::_Mutex_Streams>, kStreamsLockPriority};
STATIC_RECORD mallocs_record = {nullptr, create<std::_Mutex_Mallocs>, kMallocsLockPriority};

// The kind given to _Lockit is the index here, so the order must match its constants. Creation
// goes by priority instead, with streams before mallocs.
std::_Lock* const kLocks[] = {&std::_Mutex_Locales, &std::_Mutex_Mallocs, &std::_Mutex_Streams};

}  // namespace

std::_Lock::_Lock() : handle() { HostCreateMutexSem(&handle, false); }
std::_Lock::~_Lock() { HostCloseMutexSem(handle); }

std::_Lockit::_Lockit(int kind) : __handle(&kLocks[kind]->handle) {
  HostRequestMutexSem(*__handle, HOST_WAIT_FOREVER);
}

std::_Lockit::~_Lockit() { HostReleaseMutexSem(*__handle); }
