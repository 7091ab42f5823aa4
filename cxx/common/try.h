// The library's own try blocks and exception specifications. g++ cannot write them for this run-time,
// so each block is a call of __run_in_try, whose frame is like any compiled one. A throw runs no destructor
// of the library's own code.
#pragma once

#include <qel/cxx.h>

#include <exception>

extern "C" void __run_in_try(void (*body)(void*), void* body_data, void (*landing)(void*),
                             void* landing_data);

// If `body` throws, `landing` runs on top of the dispatcher's stack. By returning it has caught the
// exception; otherwise it calls __ReThrow.
template <class Body, class Landing>
void run_in_try(Body body, Landing landing) {
  __run_in_try([](void* closure) { (*static_cast<Body*>(closure))(); }, &body,
               [](void* closure) { (*static_cast<Landing*>(closure))(); }, &landing);
}

// try { body } catch (...) { clause }
template <class Body, class Clause>
void catch_all(Body body, Clause clause) {
  run_in_try(body, [&] {
    std::__setUncaughtExceptionFlag(false);
    clause();
  });
}

// try { body } catch (type) {}, giving whether it caught anything.
template <class Body>
bool catches(const char* type, Body body) {
  bool caught = false;
  run_in_try(body, [&] {
    caught = __CatchMatch(type);
    if (caught) return;
    std::__setUncaughtExceptionFlag(false);
    __ReThrow(_EH_NOTHING_MATCHED);
  });
  return caught;
}

template <class Body>
void terminate_on_throw(Body body) {
  catch_all(body, [] { std::terminate(); });
}

// If `body` throws, `undo` runs, which must not, and the exception goes on.
template <class Body, class Undo>
void undo_on_throw(Body body, Undo undo) {
  catch_all(body, [&] {
    terminate_on_throw(undo);
    __ReThrow(_EH_THROW_STATEMENT);
  });
}

constexpr const char* kNothing = nullptr;
constexpr const char* kBadAlloc = "RQ2_3std9bad_alloc";

// The landing of an exception specification.
[[noreturn]] void enforce_specification(const char* allowed);

// Runs `body` under an exception specification that allows one type, or kNothing.
template <class Body>
auto allowing(const char* allowed, Body body) {
  decltype(body()) result;
  run_in_try([&] { result = body(); }, [&] { enforce_specification(allowed); });
  return result;
}
