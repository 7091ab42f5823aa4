// signal and raise.
#include "core/signal_handlers.h"

#include <signal.h>
#include <string.h>

#include "core/error.h"
#include "core/guard.h"
#include "core/local.h"

namespace {

constexpr size_t kSignalTableEntries = 16;

bool is_signal(int number) { return number >= SIGILL && number <= SIGBREAK; }

// The host delivers three signals to the process as a whole; the others have a handler in each thread.
// Null while this thread has no table.
_SignalHandler* handler_slot(int number) {
  if (number == SIGINT) return &anchor.sigint_handler;
  if (number == SIGTERM) return &anchor.sigterm_handler;
  if (number == SIGBREAK) return &anchor.sigbreak_handler;
  _CrtLocalData* local = local_data_word();
  return local && local->signal_handlers ? &local->signal_handlers[number] : nullptr;
}

template <unsigned kKind>
int acknowledge_on_jump(HostExceptionReport* report, HostExceptionRegistration*, HostContext*, void*) {
  // An unwind through this frame means that the handler is left by a jump, not by a return. One
  // that also carries the exit flag is passed over.
  if ((report->flags & (HOST_REPORT_UNWINDING | HOST_REPORT_EXIT_UNWIND)) == HOST_REPORT_UNWINDING)
    HostAcknowledgeSignal(kKind);
  return HOST_CONTINUE_SEARCH;
}

HostExceptionHandler* acknowledger(int number) {
  if (number == SIGINT) return acknowledge_on_jump<HOST_SIGNAL_INTERRUPT>;
  if (number == SIGTERM) return acknowledge_on_jump<HOST_SIGNAL_KILL>;
  return number == SIGBREAK ? acknowledge_on_jump<HOST_SIGNAL_BREAK> : nullptr;
}

}  // namespace

// True means that the signal is dealt with, ignored or handled. The slot is back at SIG_DFL before
// the handler runs, so a handler that wants the next signal too must call signal again. A null
// slot counts as SIG_DFL and returns before the exchange could touch it.
bool _call_signal_handler(int number, int subcode, bool from_exception, HostContext* context) {
  _SignalHandler* slot = handler_slot(number);
  _SignalHandler handler = slot ? __atomic_load_n(slot, __ATOMIC_RELAXED) : SIG_DFL;
  // A process-wide slot may meanwhile take another thread's handler, which a plain reset would wipe out.
  do {
    // A failed exchange reloads `handler`, so this test runs again on whatever is in the slot now.
    if (handler == SIG_DFL || handler == SIG_IGN) return handler == SIG_IGN;
  } while (!__atomic_compare_exchange_n(slot, &handler, SIG_DFL, true, __ATOMIC_SEQ_CST, __ATOMIC_RELAXED));

  // The caller removes the arguments, so a handler may declare fewer than these.
  auto call = reinterpret_cast<void (*)(int, int, HostContext*)>(reinterpret_cast<void (*)()>(handler));
  HandlerFrame nested_faults(_Exception);
  // raise passes `from_exception` as false and so registers no acknowledgement.
  if (from_exception && HostThread.id == HOST_FIRST_THREAD && acknowledger(number)) {
    HandlerFrame acknowledgement(acknowledger(number));
    call(number, subcode, context);
  } else {
    call(number, subcode, context);
  }
  return true;
}

bool _signal_ignored(int number) {
  _SignalHandler* slot = handler_slot(number);
  return slot && *slot == SIG_IGN;
}

extern "C" _SignalHandler signal(int number, _SignalHandler handler) {
  if (!is_signal(number)) return fail(ERT_INVAL, SIG_ERR);
  if (!handler_slot(number)) {
    // Without a table the thread's own handlers are all the default, so setting SIG_DFL needs no
    // allocation.
    if (handler == SIG_DFL) return SIG_DFL;
    auto* table = static_cast<_SignalHandler*>(allocate_for_good(kSignalTableEntries * sizeof handler));
    if (!table) return fail(ERT_NOMEM, SIG_ERR);
    memset(table, 0, kSignalTableEntries * sizeof handler);
    // Stored only once it is cleared, so that handler_slot never gives out an entry with leftover
    // contents.
    _CrtGetLocalData()->signal_handlers = table;
  }
  return __atomic_exchange_n(handler_slot(number), handler, __ATOMIC_SEQ_CST);
}

extern "C" int raise(int number) {
  if (!is_signal(number)) return -1;
  if (_call_signal_handler(number, number == SIGFPE ? FPX_EXPLICIT : 0, false, nullptr)) return 0;
  // From here on the signal has no handler and is not ignored. User signals are then dropped with
  // success, SIGABRT exits with its own code, and the rest terminate the process.
  if (number >= SIGUSR1 && number <= SIGUSR3) return 0;
  if (number == SIGABRT) _exit(kAbortExitCode);
  _terminate(kFatalExitCode);
}
