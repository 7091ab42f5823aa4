// The calling thread's area.
#pragma once

#include <qel/cxx.h>
#include <qel/runtime.h>

#include "common/try.h"

static_assert(sizeof(__ThreadArea) == 20);

// Null for a thread that has not needed one yet.
inline __ThreadArea* existing_thread_area() { return static_cast<__ThreadArea*>(*__cppstore()); }

[[gnu::cold]] __ThreadArea& create_thread_area();

inline __ThreadArea& thread_area() {
  __ThreadArea* area = existing_thread_area();
  return area ? *area : create_thread_area();
}

using ThreadHandler = __qel_function __ThreadArea::*;

inline __qel_function thread_handler(ThreadHandler which) {
  __ThreadArea* area = existing_thread_area();
  return area ? area->*which : nullptr;
}

// The thread's own handler if it has one, else the global one.
inline __qel_function handler_in_force(ThreadHandler which, __qel_function global) {
  __qel_function own = thread_handler(which);
  return own ? own : global;
}

// Stores a value and gives the previous one.
template <class T>
T replace(T& setting, T value) {
  swap(setting, value);
  return value;
}

inline __qel_function set_thread_handler(ThreadHandler which, __qel_function handler) {
  return allowing(kNothing, [&] { return replace(thread_area().*which, handler); });
}
