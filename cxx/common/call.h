// Calls into compiled code.
#pragma once

#include <qel/cxx.h>

// The flags of a destructor: destroy the whole object, and do not free it.
constexpr int kDestroyInPlace = 2;

typedef _QEL_OWN uintptr_t EitherConvention(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t a_slot,
                                            uintptr_t b_slot, uintptr_t c_slot, uintptr_t d);

// What __BiCall does: the first three arguments are in the registers and in their slots, so the function may
// have either convention, and may use the slots as it likes. Arguments and result are pointers or numbers.
template <class Result = void, class Function, class A, class B = int, class C = int, class D = int>
Result call(Function* function, A a, B b = 0, C c = 0, D d = 0) {
  auto* target = reinterpret_cast<EitherConvention*>(reinterpret_cast<__qel_function>(function));
  uintptr_t words[] = {uintptr_t(a), uintptr_t(b), uintptr_t(c)};
  return Result(target(words[0], words[1], words[2], words[0], words[1], words[2], uintptr_t(d)));
}

// Word `index` of the table that an object's first word points at.
template <class T>
T table_word(const void* object, int index) {
  return (*static_cast<const T* const*>(object))[index];
}

// What the table of an object-model object holds.
constexpr int kInstanceSizeWord = 3, kInstanceDataWord = 7;

// An entry of a table of compiled code's functions.
#define FUNCTION(name) reinterpret_cast<__qel_function>(name)
