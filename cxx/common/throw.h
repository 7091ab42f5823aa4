// The library's own throws.
#pragma once

#include <new>

#include "common/call.h"

template <class Exception>
_QEL_OWN void destroy_exception(Exception* object) {
  object->~Exception();
}

// Throws an `Exception` with its usual message. A class has one type list, given with its length.
template <class Exception>
[[noreturn]] void throw_exception(unsigned type_count, const char* types) {
  static __td descriptor;  // outlives the throw; every caller writes the same values
  descriptor = {type_count, FUNCTION(destroy_exception<Exception>), types};
  __ThrowRecord record;
  alignas(Exception) char object[sizeof(Exception)];
  __Throw(&record, &descriptor, new (object) Exception);
}
