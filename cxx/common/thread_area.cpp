#include "common/thread_area.h"

#include <malloc.h>

#include "common/internal_error.h"

// From the run-time heap, as malloc would take it from the default heap: a thread's first throw may find its
// default heap full, or come from that heap's get-more function while the heap is held.
__ThreadArea& create_thread_area() {
  auto* area = static_cast<__ThreadArea*>(_umalloc_ptr(_runtime_heap(), sizeof(__ThreadArea)));
  if (!area) internal_error("__GetThreadArea", 1);
  __builtin_memset(area, 0, sizeof *area);
  *__cppstore() = area;
  return *area;
}

extern "C" _QEL_OWN __ThreadArea* __GetThreadArea(int lookup) {
  return lookup ? existing_thread_area() : &thread_area();
}

extern "C" __ThrowRecord** __CurrentException() { return &thread_area().current; }

bool std::uncaught_exception() noexcept {
  __ThreadArea* area = existing_thread_area();
  return area && area->uncaught;
}

// Clearing the flag needs no area, so that terminate works without memory.
bool std::__setUncaughtExceptionFlag(bool value) {
  __ThreadArea* area = __GetThreadArea(!value);
  return area && replace<unsigned char>(area->uncaught, value);
}
