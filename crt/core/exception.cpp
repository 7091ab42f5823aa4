// From host exceptions to C signals.
#include "core/exception.h"

#include <float.h>
#include <signal.h>

#include "core/signal_handlers.h"

namespace {

struct Fault {
  unsigned number;
  uint8_t signal, subcode;  // signal 0: the program cannot catch it
  uint8_t message;          // opens the fatal report; 0: passed on in silence
};

// A row with both a signal and message 0, such as integer overflow, skips the ignored-signal test
// in _xcpt_to_signal and is never reported.
constexpr Fault kFaults[] = {
    {HOST_EXC_ACCESS_VIOLATION, SIGSEGV, 0, 104},
    {HOST_EXC_MISALIGNMENT, SIGSEGV, 0, 132},
    {HOST_EXC_ILLEGAL_INSTRUCTION, SIGILL, 0, 103},
    {HOST_EXC_PRIVILEGED_INSTRUCTION, SIGILL, 0, 131},
    {HOST_EXC_INVALID_LOCK_SEQUENCE, SIGILL, 0, 143},
    {HOST_EXC_INTEGER_DIVIDE, SIGFPE, FPX_INTDIVIDE, 102},
    {HOST_EXC_INTEGER_OVERFLOW, SIGFPE, FPX_INTOVERFLOW, 0},
    {HOST_EXC_ARRAY_BOUNDS, SIGFPE, FPX_BOUNDS, 111},
    {HOST_EXC_FLOAT_DENORMAL, SIGFPE, FPX_DENORMAL, 133},
    {HOST_EXC_FLOAT_DIVIDE, SIGFPE, FPX_ZERODIVIDE, 134},
    {HOST_EXC_FLOAT_INEXACT, SIGFPE, FPX_INEXACT, 0},
    {HOST_EXC_FLOAT_INVALID, SIGFPE, FPX_INVALID, 136},
    {HOST_EXC_FLOAT_OVERFLOW, SIGFPE, FPX_OVERFLOW, 137},
    {HOST_EXC_FLOAT_STACK, SIGFPE, FPX_STACKUNDERFLOW, 138},
    {HOST_EXC_FLOAT_UNDERFLOW, SIGFPE, FPX_UNDERFLOW, 139},
    {HOST_EXC_STACK_OVERFLOW, 0, 0, 106},
    {HOST_EXC_IN_PAGE_ERROR, 0, 0, 140},
    {HOST_EXC_NONCONTINUABLE, 0, 0, 141},
    {HOST_EXC_INVALID_DISPOSITION, 0, 0, 142},
    {HOST_EXC_BAD_STACK, 0, 0, 144},
    {HOST_EXC_INVALID_UNWIND_TARGET, 0, 0, 145},
};

// A host signal that is neither interrupt nor break becomes SIGTERM. A number that the table lacks
// gives an all-zero Fault, which has no signal and no message, so _Exception passes it on in
// silence.
Fault classify(const HostExceptionReport& report) {
  if (report.number == HOST_EXC_SIGNAL) {
    unsigned kind = report.parameters[0];
    uint8_t signal = kind == HOST_SIGNAL_INTERRUPT ? SIGINT : kind == HOST_SIGNAL_BREAK ? SIGBREAK : SIGTERM;
    return {report.number, signal, 0, 0};
  }
  for (const Fault& fault : kFaults)
    if (fault.number == report.number) return fault;
  return {};
}

// True means that the program resumes from `context`, with any change made to it here. `fault` is
// a copy, so refining its subcode leaves the table alone.
bool _xcpt_to_signal(Fault fault, HostContext& context) {
  constexpr unsigned kStatusC1 = 0x200, kStatusExceptions = 0xFF, kOverflowFlag = 0x800;
  // The x87 reports both stack faults alike and tells them apart by C1: set for overflow, clear
  // for underflow. Without floating-point state in the context, the table's underflow stands.
  if (fault.number == HOST_EXC_FLOAT_STACK && context.flags & HOST_CONTEXT_FLOAT &&
      context.fpu.status & kStatusC1)
    fault.subcode = FPX_STACKOVERFLOW;
  if (!fault.signal) return false;
  // Going on after one of these meets the same fault again, for ever: ignoring it leaves it to the report.
  if (fault.message && _signal_ignored(fault.signal)) return false;
  if (!_call_signal_handler(fault.signal, fault.subcode, true, &context)) return false;

  // These two leave a good result behind, so the program can go on once their cause is cleared.
  if (fault.number == HOST_EXC_FLOAT_INEXACT) context.fpu.status &= ~kStatusExceptions;
  if (fault.number == HOST_EXC_INTEGER_OVERFLOW) context.eflags &= ~kOverflowFlag;
  return true;
}

int __matherr_default(MathErrorRecord*, int, int) { return 0; }

}  // namespace

_MathErrorHook* __matherr_hook = __matherr_default;

// The _eh_add handlers are asked first, even during an unwind, and one that accepts ends the
// matter. A nested fault while the process is ending goes straight on, so a fault inside the fatal
// report does not start another report. For the rest, a C signal handler gets its chance before
// the report is printed.
extern "C" int _Exception(HostExceptionReport* report, HostExceptionRegistration* record,
                          HostContext* context, void*) {
  if (_eh_dispatch(report, record, context)) return HOST_CONTINUE_EXECUTION;
  if (report->flags & HOST_REPORT_UNWINDING || (report->flags & HOST_REPORT_NESTED && _abort_in_progress()))
    return HOST_CONTINUE_SEARCH;
  Fault fault = classify(*report);
  if (_xcpt_to_signal(fault, *context)) return HOST_CONTINUE_EXECUTION;
  if (fault.message) _xcpt_report(*report, *context, fault.message);
  return HOST_CONTINUE_SEARCH;
}

// Null and the default leave the current hook in place. The argument comes back either way, so the
// result does not tell whether it was installed.
extern "C" _MathErrorHook* _exception_dllinit(_MathErrorHook* hook) {
  if (hook && hook != __matherr_default) __matherr_hook = hook;
  return hook;
}

// Removes the hook only if it is still the current one. If A and then B were installed, ending A
// changes nothing, and ending B brings back the default, not A.
extern "C" void __exception_dllterm(_MathErrorHook* hook) {
  if (__matherr_hook == hook) __matherr_hook = __matherr_default;
}

extern "C" _MathErrorHook* _exception_procinit(_MathErrorHook* hook) {
  HostSetSignalFocus(true);
  return _exception_dllinit(hook);
}
