// The handler chain: raising, unwinding, and the delivery of Linux signals as exceptions.
#include <errno.h>
#include <stdio.h>

#include "fault.h"
#include "thread.h"

// In stack_switch.S: calls `function(argument, left)` with the stack pointer below `top`; `left` is where it
// was.
extern "C" [[gnu::visibility("hidden")]] void call_on_stack(uintptr_t top, void (*function)(void*, uintptr_t),
                                                            void* argument);

namespace {

constexpr unsigned kUnhandledExitCode = 99;

unsigned error_mode;
int stack_flag;  // SA_ONSTACK once every handler has to use the fault stack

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

void change_mask(int how, const void* signals, sigset_t* before = nullptr) {
  system_call(SYS_rt_sigprocmask, how, signals, before, sizeof(uint64_t));
}

void change_fault_stack(const stack_t& stack) { system_call(SYS_sigaltstack, &stack, nullptr); }

// Stands on the chain while a Linux signal is being handled. If a handler jumps out there is no return
// from the signal, so the unwind does what that return would have done.
struct Delivery : HostExceptionRegistration {
  HostExceptionReport* outer;
  const sigset_t* mask;
  const stack_t* fault_stack;  // to give back whole, when a fault left it for the stack that it interrupted

  static int on_unwind(HostExceptionReport* report, HostExceptionRegistration* record, HostContext*, void*) {
    if (report->flags & HOST_REPORT_UNWINDING && !(report->flags & HOST_REPORT_EXIT_UNWIND)) {
      auto* delivery = static_cast<Delivery*>(record);
      thread_state.handling = delivery->outer;
      thread_state.keeps_input = false;   // a service that kept input is left as well
      HostUnsetExceptionHandler(record);  // a waiting signal arrives as soon as the mask allows
      if (delivery->fault_stack) change_fault_stack(*delivery->fault_stack);
      change_mask(SIG_SETMASK, delivery->mask);
    }
    return HOST_CONTINUE_SEARCH;
  }
};

// Returns only when a handler lets the thread go on. `mask` is the signal mask to go back to.
void insist(HostExceptionReport& report, HostContext& context, const sigset_t& mask,
            const stack_t* fault_stack = nullptr) {
  report.nested = thread_state.handling;
  if (report.nested) report.flags |= HOST_REPORT_NESTED;
  Delivery delivery = {{nullptr, Delivery::on_unwind}, report.nested, &mask, fault_stack};
  HostSetExceptionHandler(&delivery);
  thread_state.handling = &report;
  if (!dispatch(report, context)) take_default_action(report);
  thread_state.handling = delivery.outer;
  HostUnsetExceptionHandler(&delivery);
}

void deliver(HostExceptionReport report, HostContext& context, ucontext_t& interrupted,
             const stack_t* fault_stack = nullptr) {
  report.address = reinterpret_cast<void*>(context.eip);
  int system_errno = errno;
  unsigned system_depth = thread_state.system_depth;  // not 0 when a service faults on a bad argument
  thread_state.system_depth = 0;
  insist(report, context, interrupted.uc_sigmask, fault_stack);
  thread_state.system_depth = system_depth;
  errno = system_errno;
  restore_context(context, interrupted.uc_mcontext);
}

// Just as for a signal from outside, the next one waits while this one is being handled.
[[gnu::noinline]] void raise_signal(HostExceptionReport& report, HostContext& context) {
  sigset_t waiting = process_signals(), mask;
  change_mask(SIG_BLOCK, &waiting, &mask);
  insist(report, context, mask);
  change_mask(SIG_SETMASK, &mask);
}

// Handlers compute under the interrupted code's control word, not the kernel's fresh one.
HostContext enter_handler(const ucontext_t& interrupted) {
  HostContext context = capture_context(interrupted.uc_mcontext);
  if (context.flags & HOST_CONTEXT_FLOAT) asm volatile("fninit; fldcw %0" : : "m"(context.fpu.control));
  return context;
}

struct Fault {
  HostExceptionReport report;
  HostContext& context;
  ucontext_t& interrupted;
  stack_t fault_stack;  // as it was when the fault came
};

// A handler then has the room of its thread's stack, and below this delivery the fault stack stays free for
// an overflow inside the handler. The kernel lets a thread change its fault stack only while it is elsewhere.
// `in_use`: the fault stack from there up holds this delivery.
void deliver_on_interrupted_stack(void* data, uintptr_t in_use) {
  constexpr uintptr_t kMargin = 64;
  auto& fault = *static_cast<Fault*>(data);
  stack_t rest = fault.fault_stack;
  rest.ss_size = in_use - kMargin - uintptr_t(rest.ss_sp);
  change_fault_stack(rest);
  deliver(fault.report, fault.context, fault.interrupted, &fault.fault_stack);
  change_fault_stack(fault.fault_stack);
}

// Only an overflow needs the fault stack; any other fault is handled where it happened, as the other
// signals are. A stack of 16-bit code, one that is nearly used up or one that is not the thread's own cannot
// take the handler. The thread's stack begins a little above the top that its start noted.
bool handle_where_interrupted(const HostExceptionReport& report, const HostContext& context,
                              stack_t& current) {
  constexpr uintptr_t kLeastRoom = 2 * kStackGuardSize;
  if (report.number == HOST_EXC_STACK_OVERFLOW || stack_flag) return false;
  uintptr_t height = context.esp - thread_state.stack_low;
  if (height < kLeastRoom || height > thread_state.stack_high - thread_state.stack_low + kStackGuardSize)
    return false;
  return system_call(SYS_sigaltstack, nullptr, &current) == 0 && current.ss_flags & SS_ONSTACK;
}

void on_fault(int, siginfo_t* info, void* state) {
  constexpr unsigned kAlignmentCheck = 0x40000;
  constexpr unsigned kSkipped = 128;  // below the stack pointer, which the interrupted code does not own
  __builtin_ia32_writeeflags_u32(__builtin_ia32_readeflags_u32() & ~kAlignmentCheck);
  auto& interrupted = *static_cast<ucontext_t*>(state);
  HostContext context = enter_handler(interrupted);
  Fault fault = {describe_fault(*info, context), context, interrupted, {}};
  if (!handle_where_interrupted(fault.report, context, fault.fault_stack))
    return deliver(fault.report, context, interrupted);
  fault.fault_stack.ss_flags = 0;  // as it is given back
  call_on_stack(context.esp - kSkipped, deliver_on_interrupted_stack, &fault);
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

void signal_self(int signal) { system_call(SYS_tkill, system_call(SYS_gettid), signal); }

// Once every other thread has stopped for the end of the process, nothing is delivered any more.
void end_by_signal(int signal) {
  ::signal(signal, SIG_DFL);
  signal_self(signal);  // arrives as the handler returns
}

void on_process_signal(int signal, siginfo_t*, void* state) {
  if (termination_urgency() == kAllStopped) return end_by_signal(signal);
  if (held_back(signal)) return;
  HostExceptionReport report = {};
  report.number = HOST_EXC_SIGNAL;
  report.parameter_count = 4;
  for (auto entry : kSignalKinds)
    if (entry.signal == signal) report.parameters[0] = entry.kind;
  auto& interrupted = *static_cast<ucontext_t*>(state);
  HostContext context = enter_handler(interrupted);
  if (thread_state.keeps_input || holds_read_bytes(context)) report.parameters[1] = HOST_SIGNAL_DATA_MOVED;
  deliver(report, context, interrupted);
}

void on_termination(int signal, siginfo_t*, void* state) {
  Urgency urgency = termination_urgency();
  if (urgency == kNotEnding || held_back(signal)) return;
  auto& interrupted = *static_cast<ucontext_t*>(state);
  HostContext context = enter_handler(interrupted);

  if (urgency >= (waits_for_kernel(context) ? kStopWhenBlocked : kStopAnywhere)) stop_this_thread();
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
  action.sa_flags = SA_SIGINFO | SA_RESTART | stack_flag | flags;
  action.sa_mask = mask;
  sigaction(signal, &action, nullptr);
}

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
  // The write then fails: beyond the largest file as on a full disk, and into a pipe that nobody reads as a
  // broken pipe, rather than ending the process.
  auto let_the_write_fail = [](int, siginfo_t*, void*) {};
  install(SIGXFSZ, let_the_write_fail, 0);
  install(SIGPIPE, let_the_write_fail, 0);
}

void watch_for_termination() {
  static bool watching;
  if (watching) return;
  install(kTerminationSignal, on_termination, SA_NODEFER);
  watching = true;
}

void handle_all_on_fault_stack() {
  if (stack_flag) return;
  stack_flag = SA_ONSTACK;
  for (int signal = 1; signal <= SIGSYS; ++signal) {
    struct sigaction action;
    if (sigaction(signal, nullptr, &action) || !(action.sa_flags & SA_SIGINFO)) continue;
    action.sa_flags |= SA_ONSTACK;
    sigaction(signal, &action, nullptr);
  }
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

  if (report->number == HOST_EXC_SIGNAL || report->number == HOST_EXC_ASYNC_TERMINATION)
    raise_signal(*report, context);
  else
    dispatch(*report, context);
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
    change_mask(SIG_UNBLOCK, &set);
    return HOST_OK;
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
  {
    SystemScope scope;
    watch_for_termination();
  }
  HostThread.must_complete = 0;
  signal_self(kTerminationSignal);
}
