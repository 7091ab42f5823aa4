// What compiled code calls for arrays of class objects.
#include "common/arrays.h"

static_assert(sizeof(__ArrayCookie) == 8);

namespace {

auto construct_with(__qel_function constructor) {
  return [=](void* element) { call(constructor, element); };
}

// `deallocate` takes the memory and its size.
template <class Deallocate>
void delete_array(void* first, int count, size_t size, __qel_function destructor, Deallocate deallocate) {
  if (!first) return;
  __ArrayCookie* cookie = count == _VEC_HAS_COOKIE ? static_cast<__ArrayCookie*>(first) - 1 : nullptr;
  if (cookie) {
    if (cookie->magic != __ArrayCookieMagic) return;
    count = cookie->count;
  }
  destroy_elements(array_of(first, destructor ? count : 0, size), destroy_with(destructor), [&] {
    if (cookie) deallocate(cookie, count * size + sizeof *cookie);
  });
}

}  // namespace

extern "C" _QEL_OWN void* __vec__new2(void* place, int count, size_t size, _QEL_SLOTS,
                                      __qel_function constructor, __qel_function destructor,
                                      __qel_function allocate, __qel_function deallocate) {
  if (count < 0) return place;
  size_t bytes;
  if (__builtin_add_overflow(uint64_t(count) * size, destructor ? sizeof(__ArrayCookie) : 0, &bytes))
    return nullptr;
  void* memory = place ? place : call<void*>(allocate, bytes);
  if (!memory) return nullptr;

  void* first = destructor ? write_cookie(memory, count) : memory;
  if (constructor) {
    build_elements(array_of(first, count, size), construct_with(constructor), destroy_with(destructor), [&] {
      if (!place && deallocate) call(deallocate, memory, bytes);
    });
  }
  return first;
}

extern "C" _QEL_OWN void* __vec__new__place(void* place, int count, size_t size, _QEL_SLOTS,
                                            __qel_function constructor, __qel_function destructor) {
  if (!place) return nullptr;
  void* first = write_cookie(place, count);
  if (constructor)
    build_elements(array_of(first, count, size), construct_with(constructor), destroy_with(destructor));
  return first;
}

extern "C" _QEL_OWN void __vec__delete2(void* first, int count, size_t size, _QEL_SLOTS,
                                        __qel_function destructor, __qel_function deallocate) {
  delete_array(first, count, size, destructor, [&](void* memory, size_t bytes) {
    if (deallocate) call(deallocate, memory, bytes);
  });
}

extern "C" _QEL_OWN void __vec__debug__delete2(void* first, const char* file, unsigned line, _QEL_SLOTS,
                                               int count, size_t size, __qel_function destructor,
                                               __qel_function deallocate) {
  delete_array(first, count, size, destructor, [&](void* memory, size_t bytes) {
    if (deallocate) call(deallocate, memory, file, line, bytes);
  });
}

extern "C" _QEL_OWN void* __vec__copy(void* to, const void* from, int count, _QEL_SLOTS, size_t size,
                                      __qel_function copy, __qel_function destructor) {
  build_elements(
      array_of(to, count, size), [&](void* element) { call(copy, element, counterpart(element, to, from)); },
      destroy_with(destructor));
  return to;
}

extern "C" _QEL_OWN void* __vec__assign(void* to, const void* from, int count, _QEL_SLOTS, size_t size,
                                        __qel_function assign) {
  for (int i = 0; i < count; ++i) call(assign, at(to, i * size), at(from, i * size));
  return to;
}
