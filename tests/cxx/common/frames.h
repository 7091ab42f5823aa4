// Objects are letters. What happens to them is noted in a trace: '~' and the letter for a destruction.
#pragma once

#include <qel/cxx.h>
#include <string.h>

#include "check.h"

#define FN(function) reinterpret_cast<__qel_function>(function)

using Body = void (*)();

extern "C" {
// try { body(); return false; } catch (type bound) { clause(bound); return true; }
bool try_catch(
    Body body, const char* type, void (*clause)(void* bound) = [](void*) {});
// try { try { body(); } catch (type) { throwing_clause(); } } catch (...) { note('O'); }
void nested_tries(Body body, const char* type, Body throwing_clause);
// Calls `body` in a given state of a given table. `argument` is at offset 28 of the frame.
void with_table(const void* table, int state, void* self, int skip_virtual_bases, Body body, void* argument);
// Calls `body` while an object exists.
void with_object(int letter, Body body);

inline __thread char trace[64];

[[gnu::used]] inline void note(char letter) {
  if (size_t length = strlen(trace); length + 1 < sizeof trace) trace[length] = letter;
}

[[gnu::used]] inline void destroy(const char* object, int flags) {
  note(flags == 2 ? '~' : '?');
  note(*object);
}
}

#define CHECK_TRACE(expected) (CHECK_STR(trace, expected), memset(trace, 0, sizeof trace))

// Throws an object of a class that is named by its letter.
template <char letter>
void throw_letter() {
  static const char types[] = {'1', letter, ':', '0', 0};
  static const __td descriptor = {1, FN(destroy), types};
  __ThrowRecord record;
  char object = letter;
  __Throw(&record, &descriptor, &object);
}
