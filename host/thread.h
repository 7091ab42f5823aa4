// The host's private view of threads, shared by the thread, exception and process-end code.
#pragma once

#include <signal.h>

#include "system.h"

#pragma GCC visibility push(hidden)

// Carries the asynchronous termination to a thread.
constexpr int kTerminationSignal = SIGSTKFLT;

// The gap below a stack in which a fault counts as an overflow.
constexpr unsigned kStackGuardSize = 64 * 1024;

struct ThreadState {
  unsigned system_depth;          // open SystemScopes
  unsigned held_signals;          // a bit for each Linux signal that arrived inside one
  HostExceptionReport* handling;  // the innermost fault or signal being delivered
  uintptr_t stack_low, stack_high;
  bool stack_unbounded;  // the first thread's, under a large limit or none: it grows until something stops it
  bool posted;           // an event since the thread last slept: see give_way
  bool keeps_input;      // see KeptInput
};

extern __thread ThreadState thread_state __attribute__((tls_model("initial-exec")));

// Once begun, the thread holds input that only the service's return can deliver, such as a line whose Enter
// it has taken, and Ctrl-C, Ctrl-Break and kill are reported with HOST_SIGNAL_DATA_MOVED until the end of
// the scope, or until a handler jumps out of the delivery of a signal or fault. Begin it inside the
// SystemScope that takes the input, so that a signal held back meanwhile is reported so too.
class KeptInput {
 public:
  KeptInput() : outer_(thread_state.keeps_input) {}
  KeptInput(const KeptInput&) = delete;
  ~KeptInput() { thread_state.keeps_input = outer_; }

  void begin() { thread_state.keeps_input = true; }

 private:
  bool outer_;
};

void adopt_first_thread(pid_t process_id);
void install_fault_handlers();
// Only a process with more than one thread sends the asynchronous termination, so the first thread's
// start leaves its handler to the first thread created. Called inside a SystemScope.
void watch_for_termination();
// Linux cannot build a signal frame on a 16-bit stack. Called inside a SystemScope.
void handle_all_on_fault_stack();

// Ctrl-C, Ctrl-Break and kill.
constexpr int kProcessSignals[] = {SIGINT, SIGQUIT, SIGTERM};
sigset_t process_signals();

// Runs the exit unwind over the calling thread's whole chain.
void unwind_for_exit();

// Gives up the mutex semaphores that the calling thread still owns.
void abandon_mutexes();

// How hard the end of the process is pressing the other threads to stop.
enum Urgency { kNotEnding, kStopAtSafePoint, kStopWhenBlocked, kStopAnywhere, kAllStopped };
Urgency termination_urgency();

// Returns, in the first thread that calls it, once no other thread runs. Stops any later caller.
void stop_other_threads();
[[noreturn]] void stop_this_thread();

[[noreturn]] void end_process(unsigned code);

#pragma GCC visibility pop
