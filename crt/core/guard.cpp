// Deferred signals. The guard handler notes the signal in the thread's record and points the guarded
// function's return address at the re-raise stub, so a call that nothing disturbs pays only for the link.
#include "core/guard.h"

#include "core/local.h"

extern "C" void reraise_stub();

namespace {

// In the order in which they win.
constexpr struct Deferrable {
  unsigned bit, number, kind;
} kDeferrable[] = {
    {0x10, HOST_EXC_ASYNC_TERMINATION, 0},
    {0x04, HOST_EXC_SIGNAL, HOST_SIGNAL_INTERRUPT},
    {0x02, HOST_EXC_SIGNAL, HOST_SIGNAL_BREAK},
    {0x08, HOST_EXC_SIGNAL, HOST_SIGNAL_KILL},
};

unsigned deferral_bit(const HostExceptionReport& report) {
  for (auto [bit, number, kind] : kDeferrable)
    if (report.number == number && (kind == 0 || kind == HOST_SIGNAL_KILL || kind == report.parameters[0]))
      return bit;
  return 0;
}

// Raises the one of `pending` that wins; the others are discarded.
void raise_winner(unsigned pending) {
  for (auto [bit, number, kind] : kDeferrable) {
    if (!(pending & bit)) continue;
    HostExceptionReport report = {.number = number, .parameter_count = kind ? 4u : 0u, .parameters = {kind}};
    HostRaiseException(&report);
    return;
  }
}

// A guarded function that a jump or a C++ exception leaves will never return through the stub. What it held
// back waits for the nearest older guarded function, if the thread is in one, and is raised now otherwise,
// as the function is left; the end of the thread drops it.
void hand_on(Guard* guard, bool thread_ends) {
  _CrtLocalData* local = _CrtGetLocalData();
  guard->return_address = nullptr;  // the raise below must pass this record by
  for (auto* older = guard->previous; older != HOST_END_OF_CHAIN; older = older->previous) {
    if (older->handler != _lib_xcpt_handler) continue;
    void*& return_address = *static_cast<Guard*>(older)->return_address;
    local->deferred_return = return_address;
    return_address = reinterpret_cast<void*>(reraise_stub);
    return;
  }
  unsigned pending = __atomic_exchange_n(&local->deferred_signals, 0, __ATOMIC_SEQ_CST);
  if (!thread_ends) raise_winner(pending);
}

}  // namespace

int _lib_xcpt_handler(HostExceptionReport* report, HostExceptionRegistration* record, HostContext*, void*) {
  auto* guard = static_cast<Guard*>(record);
  if (!guard->return_address) return HOST_CONTINUE_SEARCH;
  void*& return_address = *guard->return_address;
  void* stub = reinterpret_cast<void*>(reraise_stub);
  if (report->flags & HOST_REPORT_UNWINDING) {
    if (return_address == stub) hand_on(guard, report->flags & HOST_REPORT_EXIT_UNWIND);
    return HOST_CONTINUE_SEARCH;
  }
  unsigned bit = deferral_bit(*report);
  if (!bit || report->flags & HOST_REPORT_NONCONTINUABLE || _abort_in_progress()) return HOST_CONTINUE_SEARCH;

  _CrtLocalData* local = _CrtGetLocalData();
  if (__atomic_fetch_or(&local->deferred_signals, bit, __ATOMIC_RELAXED) == 0) {
    local->deferred_return = return_address;
    return_address = stub;
  }
  return HOST_CONTINUE_EXECUTION;
}

int _lib_xcpt_dispatch(HostExceptionReport* report, HostExceptionRegistration* record, HostContext* context,
                       void* dispatcher) {
  if (report->flags & HOST_REPORT_UNWINDING) return HOST_CONTINUE_SEARCH;
  for (auto* older = record; older != HOST_END_OF_CHAIN; older = older->previous) {
    if (older->handler != _lib_xcpt_handler) continue;
    if (_lib_xcpt_handler(report, older, context, dispatcher) != HOST_CONTINUE_EXECUTION) break;
    // The call has taken bytes that only its return can deliver: the signal waits for the guarded function.
    if (report->number == HOST_EXC_SIGNAL && report->parameters[1] == HOST_SIGNAL_DATA_MOVED)
      return HOST_CONTINUE_EXECUTION;
    longjmp(static_cast<InterruptibleFrame*>(record)->interrupted, -1);
  }
  return HOST_CONTINUE_SEARCH;
}

// Called by the stub. Gives the address that the guarded function was to return to.
extern "C" void* _raise_deferred() {
  _CrtLocalData* local = _CrtGetLocalData();
  void* return_address = local->deferred_return;
  raise_winner(__atomic_exchange_n(&local->deferred_signals, 0, __ATOMIC_SEQ_CST));
  return return_address;
}
