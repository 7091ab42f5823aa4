// The handler chain: raising, unwinding, and the delivery of Linux signals as exceptions.
#include <errno.h>
#include <stdio.h>

#include "fault.h"
#include "thread.h"

namespace {

constexpr unsigned kUnhandledExitCode = 99;

unsigned error_mode;

bool dispatch(HostExceptionReport& report, HostContext& context) {
  for (auto* record = HostThread.chain; record != HOST_END_OF_CHAIN; record = record->previous)
    if (record->handler(&report, record, &context, nullptr) == HOST_CONTINUE_EXECUTION) return true;
  return false;
}

void unwind(HostExceptionRegistration* target, HostExceptionReport& report) {
  HostContext context;
  context.flags = 0;
  while (HostThread.chain != target) {
    HostExceptionRegistration* record = HostThread.chain;
    record->handler(&report, record, &context, nullptr);
    HostUnsetExceptionHandler(record);
  }
}

[[noreturn]] void take_default_action(const HostExceptionReport& report) {
  if (report.number == HOST_EXC_ASYNC_TERMINATION) {
    unwind_for_exit();
    stop_this_thread();
  }
  if (report.number != HOST_EXC_SIGNAL && error_mode & HOST_ERRORS_ANNOUNCED) {
    SystemScope scope;
    dprintf(2, "Exception %08X at %p ended the process.\n", report.number, report.address);
  }
  end_process(kUnhandledExitCode);
}

// Stands on the chain while a Linux signal is being handled. If a handler jumps out there is no return
// from the signal, so the unwind does what that return would have done.
struct Delivery : HostExceptionRegistration {
  HostExceptionReport* outer;
  const sigset_t* mask;

  static int on_unwind(HostExceptionReport* report, HostExceptionRegistration* record, HostContext*, void*) {
    if (report->flags & HOST_REPORT_UNWINDING && !(report->flags & HOST_REPORT_EXIT_UNWIND)) {
      auto* delivery = static_cast<Delivery*>(record);
      thread_state.handling = delivery->outer;
      HostUnsetExceptionHandler(record);  // a waiting signal arrives as soon as the mask allows
      system_call(SYS_rt_sigprocmask, SIG_SETMASK, delivery->mask, nullptr, sizeof(uint64_t));
    }
    return HOST_CONTINUE_SEARCH;
  }
};

void deliver(HostExceptionReport report, HostContext& context, ucontext_t& interrupted) {
  report.address = reinterpret_cast<void*>(context.eip);
  report.nested = thread_state.handling;
  if (report.nested) report.flags |= HOST_REPORT_NESTED;

  int system_errno = errno;
  unsigned system_depth = thread_state.system_depth;  // not 0 when a service faults on a bad argument
  thread_state.system_depth = 0;
  Delivery delivery = {{nullptr, Delivery::on_unwind}, report.nested, &interrupted.uc_sigmask};
  HostSetExceptionHandler(&delivery);
  thread_state.handling = &report;

  if (!dispatch(report, context)) take_default_action(report);

  thread_state.handling = delivery.outer;
  HostUnsetExceptionHandler(&delivery);
  thread_state.system_depth = system_depth;
  errno = system_errno;
  restore_context(context, interrupted.uc_mcontext);
}

// Handlers compute under the interrupted code's control word, not the kernel's fresh one.
HostContext enter_handler(const ucontext_t& interrupted) {
  HostContext context = capture_context(interrupted.uc_mcontext);
  if (context.flags & HOST_CONTEXT_FLOAT) asm volatile("fninit; fldcw %0" : : "m"(context.fpu.control));
  return context;
}

void on_fault(int, siginfo_t* info, void* state) {
  constexpr unsigned kAlignmentCheck = 0x40000;
  __builtin_ia32_writeeflags_u32(__builtin_ia32_readeflags_u32() & ~kAlignmentCheck);
  auto& interrupted = *static_cast<ucontext_t*>(state);
  HostContext context = enter_handler(interrupted);
  deliver(describe_fault(*info, context), context, interrupted);
}

bool held_back(int signal) {
  if (thread_state.system_depth == 0) return false;
  __atomic_or_fetch(&thread_state.held_signals, 1u << signal, __ATOMIC_RELAXED);
  return true;
}

constexpr struct {
  int signal;
  unsigned kind;
} kSignalKinds[] = {
    {SIGINT, HOST_SIGNAL_INTERRUPT}, {SIGQUIT, HOST_SIGNAL_BREAK}, {SIGTERM, HOST_SIGNAL_KILL}};

void on_process_signal(int signal, siginfo_t*, void* state) {
  if (held_back(signal)) return;
  HostExceptionReport report = {};
  report.number = HOST_EXC_SIGNAL;
  report.parameter_count = 4;
  for (auto entry : kSignalKinds)
    if (entry.signal == signal) report.parameters[0] = entry.kind;
  auto& interrupted = *static_cast<ucontext_t*>(state);
  HostContext context = enter_handler(interrupted);
  deliver(report, context, interrupted);
}

void on_termination(int signal, siginfo_t*, void* state) {
  Urgency urgency = termination_urgency();
  if (urgency == kNotEnding || held_back(signal)) return;
  auto& interrupted = *static_cast<ucontext_t*>(state);
  HostContext context = enter_handler(interrupted);

  bool blocked = context.eip >= uintptr_t(raw_system_call) && context.eip < uintptr_t(raw_system_call_end);
  if (urgency >= (blocked ? kStopWhenBlocked : kStopAnywhere)) stop_this_thread();
  if (HostThread.must_complete & ~HOST_TERMINATION_WAITS) {
    HostThread.must_complete |= HOST_TERMINATION_WAITS;
    return;
  }
  HostExceptionReport report = {};
  report.number = HOST_EXC_ASYNC_TERMINATION;
  deliver(report, context, interrupted);
}

void install(int signal, void (*handler)(int, siginfo_t*, void*), int flags, sigset_t mask = {}) {
  struct sigaction action = {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | SA_RESTART | flags;
  action.sa_mask = mask;
  sigaction(signal, &action, nullptr);
}

void signal_self(int signal) { system_call(SYS_tkill, system_call(SYS_gettid), signal); }

}  // namespace

SystemScope::SystemScope(pthread_mutex_t* mutex) : mutex_(mutex) {
  ++thread_state.system_depth;
  __atomic_signal_fence(__ATOMIC_SEQ_CST);
  if (mutex_) pthread_mutex_lock(mutex_);
}

SystemScope::~SystemScope() {
  if (mutex_) pthread_mutex_unlock(mutex_);
  __atomic_signal_fence(__ATOMIC_SEQ_CST);
  --thread_state.system_depth;
  __atomic_signal_fence(__ATOMIC_SEQ_CST);
  while (thread_state.system_depth == 0 && thread_state.held_signals) {
    int signal = __builtin_ctz(thread_state.held_signals);
    __atomic_and_fetch(&thread_state.held_signals, ~(1u << signal), __ATOMIC_RELAXED);
    signal_self(signal);
  }
}

sigset_t process_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kProcessSignals) sigaddset(&set, signal);
  return set;
}

void install_fault_handlers() {
  install(SIGSEGV, on_fault, SA_NODEFER | SA_ONSTACK);
  static constexpr int kOtherFaults[] = {SIGBUS, SIGFPE, SIGILL, SIGTRAP};
  for (int signal : kOtherFaults) install(signal, on_fault, SA_NODEFER);
  install(SIGTERM, on_process_signal, 0, process_signals());
  install(kTerminationSignal, on_termination, SA_NODEFER);
  install(
      SIGXFSZ, [](int, siginfo_t*, void*) {}, 0);  // the write then fails, as on a full disk
}

void unwind_for_exit() {
  HostExceptionReport report = {};
  report.number = HOST_EXC_UNWIND;
  report.flags = HOST_REPORT_UNWINDING | HOST_REPORT_EXIT_UNWIND;
  unwind(HOST_END_OF_CHAIN, report);
}

HostError HostRaiseException(HostExceptionReport* report) {
  // Every C++ throw comes this way, so only the control group is filled in.
  HostContext context;
  context.flags = HOST_CONTEXT_CONTROL;
  context.eip = uintptr_t(__builtin_return_address(0));
  context.esp = uintptr_t(__builtin_frame_address(0));
  context.ebp = *static_cast<unsigned*>(__builtin_frame_address(0));
  context.eflags = 0;
  asm("movl %%cs, %0; movl %%ss, %1" : "=r"(context.cs), "=r"(context.ss));
  if (!report->address) report->address = __builtin_return_address(0);

  bool asynchronous = report->number == HOST_EXC_SIGNAL || report->number == HOST_EXC_ASYNC_TERMINATION;
  if (!dispatch(*report, context) && asynchronous) take_default_action(*report);
  return HOST_OK;
}

HostError HostUnwindException(HostExceptionRegistration* target, void (*resume)(void*), void* argument,
                              HostExceptionReport* report) {
  for (auto* record = HostThread.chain; record != target; record = record->previous)
    if (record == HOST_END_OF_CHAIN) return HOST_ERROR_BAD_PARAMETER;

  HostExceptionReport own = {HOST_EXC_UNWIND, 0, nullptr, nullptr, 0, {}};
  if (!report) report = &own;
  report->flags |= HOST_REPORT_UNWINDING;
  unwind(target, *report);
  resume(argument);
  __builtin_trap();
}

HostError HostAcknowledgeSignal(unsigned kind) {
  for (auto entry : kSignalKinds) {
    if (entry.kind != kind) continue;
    uint64_t set = uint64_t{1} << (entry.signal - 1);
    return host_result(system_call(SYS_rt_sigprocmask, SIG_UNBLOCK, &set, nullptr, sizeof set));
  }
  return HOST_ERROR_BAD_PARAMETER;
}

HostError HostSetSignalFocus(int on) {
  SystemScope scope;
  static constexpr int kKeyboardSignals[] = {SIGINT, SIGQUIT};
  for (int keyboard : kKeyboardSignals) {
    if (on)
      install(keyboard, on_process_signal, 0, process_signals());
    else
      signal(keyboard, SIG_DFL);
  }
  return HOST_OK;
}

HostError HostSetErrorMode(unsigned mode) {
  error_mode = mode;
  return HOST_OK;
}

void HostDeliverTermination() {
  HostThread.must_complete = 0;
  signal_self(kTerminationSignal);
}
