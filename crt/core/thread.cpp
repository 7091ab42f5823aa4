#include <float.h>
#include <process.h>
#include <qel/sys.h>

#include "core/error.h"
#include "core/guard.h"
#include "core/local.h"

namespace {

struct ThreadStart {
  void (*function)(void*);
  void* argument;
  unsigned id;
};

void _thread_start(void* record) {
  HandlerFrame signals(_Exception);
  _fpreset();
  ThreadStart start = *static_cast<ThreadStart*>(record);
  _ufree(record);
  start.function(start.argument);
  _endthread();
}

}  // namespace

extern "C" int _beginthreadex(void (*function)(void*), void*, unsigned stack_size, void* argument,
                              unsigned flags, unsigned* id_out) {
  // A heap that is full is reported as the host reports a stack that it has no room for.
  auto* start = static_cast<ThreadStart*>(_umalloc(_reg_heap, sizeof(ThreadStart)));
  if (!start) return fail_host(HOST_ERROR_NO_MEMORY, -1);
  *start = {function, argument, 0};

  // Suspended, so that the id is in place before the thread can look at it.
  if (HostError error = _SysCreateThread(&start->id, _thread_start, start, stack_size,
                                         flags | HOST_THREAD_SUSPENDED, id_out)) {
    _ufree(start);
    return fail_host(error, -1);
  }
  unsigned id = start->id;
  if (!(flags & HOST_THREAD_SUSPENDED)) HostResumeThread(id);
  return id;
}

extern "C" int _beginthread(void (*function)(void*), void* stack, unsigned stack_size, void* argument) {
  return _beginthreadex(function, stack, stack_size, argument, 0, nullptr);
}

namespace {

[[noreturn]] void end_thread(void*) {
  release_local_data();
  _SysExitThread(0);
}

}  // namespace

// The thread's frames let go of what they hold before its record goes: a heap walk whose visitor ends the
// thread still holds the heap that the record is freed into, and a frame may want the record as it goes.
extern "C" void _endthread() {
  HostExceptionReport ending = {};
  ending.number = HOST_EXC_UNWIND;
  ending.flags = HOST_REPORT_EXIT_UNWIND;
  HostUnwindException(HOST_END_OF_CHAIN, end_thread, nullptr, &ending);
  end_thread(nullptr);
}
