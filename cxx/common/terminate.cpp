// The ways out when nothing catches an exception, or when a specification does not allow it.
#include <stdlib.h>

#include <new>

#include "common/call.h"
#include "common/thread_area.h"

// Constant-initialised, so a throw from the first initialiser of the table already finds a
// handler.
constinit std::terminate_handler std::_Term_handler = [] { abort(); };
constinit std::unexpected_handler std::_Unex_handler = std::terminate;

// A handler that returns reaches the last abort and one that throws reaches the other through
// catch_all, so control never comes back to the caller.
void std::terminate() {
  __setUncaughtExceptionFlag(false);
  if (terminate_handler handler = handler_in_force(&__ThreadArea::terminate_handler, _Term_handler))
    catch_all(handler, [] { abort(); });
  abort();
}

void std::unexpected() {
  __setUncaughtExceptionFlag(false);
  // Called outside any try block here, unlike the handler in terminate: what it throws must reach
  // enforce_specification, which tests it again.
  if (unexpected_handler handler = handler_in_force(&__ThreadArea::unexpected_handler, _Unex_handler))
    handler();
  terminate();
}

std::terminate_handler std::set_terminate(terminate_handler handler) noexcept {
  return replace(_Term_handler, handler);
}

std::unexpected_handler std::set_unexpected(unexpected_handler handler) noexcept {
  return replace(_Unex_handler, handler);
}

std::terminate_handler std::_set_mt_terminate(terminate_handler handler) noexcept {
  return set_thread_handler(&__ThreadArea::terminate_handler, handler);
}

std::unexpected_handler std::_set_mt_unexpected(unexpected_handler handler) noexcept {
  return set_thread_handler(&__ThreadArea::unexpected_handler, handler);
}

// Runs as the landing of a body that threw. An allowed exception goes on unchanged; for others
// unexpected() runs, and what its handler throws gets the same test before terminate. With
// kNothing both tests are skipped, so no exception gets out.
void enforce_specification(const char* allowed) {
  auto pass_on_if_allowed = [&] {
    if (allowed && __CatchMatch(allowed)) __ReThrow(_EH_THROW_STATEMENT);
  };
  pass_on_if_allowed();
  run_in_try([] { std::unexpected(); },
             [&] {
               pass_on_if_allowed();
               std::terminate();
             });
  __builtin_unreachable();
}

// The thread must have a current throw, whose record is rewritten in place. The record keeps
// `descriptor` itself, which must therefore outlive the throw.
extern "C" _QEL_OWN void __replaceThrowExceptionWithBadException(const __td* descriptor) {
  static constexpr __td kDestroyed = {0, nullptr, ""};
  __ThrowRecord& record = *thread_area().current;
  // If operator new throws, whoever catches that must not destroy the old object again.
  __qel_function destructor = replace(record.descriptor, &kDestroyed)->destructor;
  if (destructor) call(destructor, record.object, kDestroyInPlace);
  record.object = new std::bad_exception;
  record.descriptor = descriptor;
  record.adjustment_mark = 0;
}

extern "C" void __PureVirtualCalled() { abort(); }
extern "C" void __NulledVirtualFunction() { abort(); }
