// Handler records on the library's own frames.
#pragma once

#include <qel/cxx.h>
#include <qel/host.h>
#include <setjmp.h>

#include "core/local.h"

// Keeps a handler on the thread's chain for a scope. A jump out of the scope unwinds the record instead.
class HandlerFrame : public HostExceptionRegistration {
 public:
  explicit HandlerFrame(HostExceptionHandler* function) {
    handler = function;
    HostSetExceptionHandler(this);
  }
  HandlerFrame(const HandlerFrame&) = delete;
  ~HandlerFrame() { HostUnsetExceptionHandler(this); }
};

HostExceptionHandler _lib_xcpt_handler, _lib_xcpt_dispatch;

// Whether `report` leaves the frame of the record that it reaches for good: as the frame is unwound, or as a
// C++ exception's search passes, since the clause that catches it runs before the unwind and never resumes
// the frame. A record that gives back what its frame holds does so then, once.
inline bool leaves_for_good(const HostExceptionReport& report) {
  return report.flags & HOST_REPORT_UNWINDING || report.number == __CppExceptionNumber;
}

// Holds back Ctrl-C, Ctrl-Break, kill and asynchronous termination until the function that declares it
// returns. Declare it first, so that it outlives the function's locks. The handler works by replacing that
// function's return address: where the compiler inlines it, the signal waits for the caller's return.
struct Guard : HostExceptionRegistration {
  [[gnu::always_inline]] Guard() : return_address(static_cast<void**>(__builtin_frame_address(0)) + 1) {
    handler = _lib_xcpt_handler;
    HostSetExceptionHandler(this);
  }
  Guard(const Guard&) = delete;
  ~Guard() { HostUnsetExceptionHandler(this); }

  void** return_address;
};

struct InterruptibleFrame : HostExceptionRegistration {
  jmp_buf interrupted;
};

// Runs a host call that may block. If a Guard further up holds a signal back meanwhile, the call is
// abandoned and the result is HOST_ERROR_INTERRUPTED.
template <class Call>
HostError interruptible(Call call) {
  InterruptibleFrame frame;
  frame.handler = _lib_xcpt_dispatch;
  if (setjmp(frame.interrupted)) return HOST_ERROR_INTERRUPTED;  // the jump has unwound the record
  HostSetExceptionHandler(&frame);
  HostError result = call();
  HostUnsetExceptionHandler(&frame);
  return result;
}

// For a call that may never return: a signal that was held back before it began ends it as well.
template <class Call>
HostError interruptible_wait(Call call) {
  return interruptible(
      [=] { return _CrtGetLocalData()->deferred_signals ? HOST_ERROR_INTERRUPTED : call(); });
}
