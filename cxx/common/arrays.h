// Building and destroying the elements of an array, and what is owed when one of them throws.
#pragma once

#include "common/call.h"
#include "common/try.h"

struct Array {
  void* first;
  size_t count, element_size;

  void* operator[](size_t index) const { return at(first, index * element_size); }
};

// Compiled code counts with an int; a negative count has no elements.
inline Array array_of(void* first, int count, size_t element_size) {
  return {first, size_t(max(count, 0)), element_size};
}

// The element of another array that has the same index.
inline const void* counterpart(const void* element, const void* first, const void* other_first) {
  return at(other_first, uintptr_t(element) - uintptr_t(first));
}

// Gives the address of element 0.
inline void* write_cookie(void* memory, int count) {
  auto* cookie = static_cast<__ArrayCookie*>(memory);
  *cookie = {unsigned(count), __ArrayCookieMagic};
  return cookie + 1;
}

// Destroys with a destructor of compiled code, if there is one.
inline auto destroy_with(__qel_function destructor) {
  return [=](void* element) {
    if (destructor) call(destructor, element, kDestroyInPlace);
  };
}

inline void keep_memory() {}

// If an element throws, those before it are destroyed, last first, and the memory is released.
template <class Build, class Destroy, class Release = void (*)()>
void build_elements(Array array, Build build, Destroy destroy, Release release = keep_memory) {
  size_t built = 0;
  undo_on_throw(
      [&] {
        for (; built < array.count; ++built) build(array[built]);
      },
      [&] {
        while (built) destroy(array[--built]);
        release();
      });
}

// Last first. If an element throws, the others are still destroyed and the memory is still released.
template <class Destroy, class Release = void (*)()>
void destroy_elements(Array array, Destroy destroy, Release release = keep_memory) {
  auto destroy_the_rest = [&] {
    while (array.count) destroy(array[--array.count]);
  };
  undo_on_throw(destroy_the_rest, [&] {
    destroy_the_rest();
    release();
  });
  release();
}
