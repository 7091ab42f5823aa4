// Exit lists and the ways in which a process ends.
#include <qel/cxx.h>
#include <qel/sys.h>
#include <stdlib.h>
#include <string.h>

#include "core/anchor.h"
#include "core/guard.h"
#include "core/local.h"
#include "core/lock.h"

namespace {

using ExitFunction = void (*)();

// The thread that holds the library list's lock while running it; its exit functions may still register.
unsigned running_thread;

bool append(_CrtExitList& list, ExitFunction function) {
  constexpr int kGrowth = 32;
  if (list.count < 0) return false;
  if (list.count == list.capacity) {
    auto* entries =
        static_cast<ExitFunction*>(allocate_for_good((list.capacity + kGrowth) * sizeof(ExitFunction)));
    if (!entries) return false;
    memcpy(entries, list.entries, list.count * sizeof(ExitFunction));
    free(list.entries);
    list.entries = entries;
    list.capacity += kGrowth;
  }
  list.entries[list.count++] = function;
  return true;
}

}  // namespace

extern "C" int _atexit(ExitFunction function, _CrtExitList* list) {
  Guard guard;
  if (!list) list = &anchor.exit_list;
  if (list == &anchor.exit_list && running_thread && running_thread == HostThread.id)
    return !append(*list, function);
  ScopedLock lock(list->lock, "_atexit", 224);
  return !(lock && append(*list, function));
}

namespace {

// A C++ exception that leaves an exit function is for no clause beyond it, as the language has it: the raise
// returns to the thrower, and the thrower ends the process as an exception that nobody catches does.
int stop_cxx_exceptions(HostExceptionReport* report, HostExceptionRegistration*, HostContext*, void*) {
  bool searching = !(report->flags & HOST_REPORT_UNWINDING);
  return searching && report->number == __CppExceptionNumber ? HOST_CONTINUE_EXECUTION : HOST_CONTINUE_SEARCH;
}

}  // namespace

extern "C" void __run_exit_list(_CrtExitList* list) {
  HandlerFrame barrier(stop_cxx_exceptions);
  while (list->count > 0) list->entries[--list->count]();
  ExitFunction* entries = list->entries;
  list->count = -1;
  list->entries = nullptr;
  free(entries);
}

namespace {

// An exit function may leave _run_exit_list by a jump, past the scope of the list's lock. The list is given
// back, with the thread's must-complete count, and the functions still on it run at the end.
int give_the_list_back(HostExceptionReport* report, HostExceptionRegistration*, HostContext*, void*) {
  if (report->flags & HOST_REPORT_UNWINDING) {
    running_thread = 0;
    release_slot(anchor.exit_list.lock);
    HostExitMustComplete();
  }
  return HOST_CONTINUE_SEARCH;
}

}  // namespace

extern "C" void _run_exit_list() {
  Guard guard;
  ScopedLock lock(anchor.exit_list.lock, "_run_exit_list", 178);
  lock.require(172);
  running_thread = HostThread.id;
  HandlerFrame jump_out(give_the_list_back);
  __run_exit_list(&anchor.exit_list);
  running_thread = 0;
}

extern "C" int _abort_in_progress() { return anchor.flags & kEnding; }
extern "C" void _terminate(int code) { _SysExitProcess(code); }

extern "C" void _exit(int code) {
  mark_ending();
  _terminate(code);
}

extern "C" void abort() {
  raise(SIGABRT);
  _exit(kAbortExitCode);
}
