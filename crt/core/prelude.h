// Read before every source file of the libraries. Whatever a public header does not declare is hidden, so
// that internal calls and data need neither the PLT nor the GOT.
#pragma GCC visibility push(hidden)

#define _QEL_LIBRARY 1

#include <stddef.h>
#include <stdint.h>

template <class T>
constexpr T min(T a, T b) {
  return b < a ? b : a;
}

template <class T>
constexpr T max(T a, T b) {
  return a < b ? b : a;
}

template <class T>
constexpr void swap(T& a, T& b) {
  T old = a;
  a = b;
  b = old;
}

template <class T, size_t N>
constexpr size_t count_of(const T (&)[N]) {
  return N;
}

// `unit` is a power of two. The result wraps to a value below `size` when it does not fit.
constexpr size_t round_up(size_t size, size_t unit) { return (size + unit - 1) & -unit; }

// The address `bytes` after (or, when negative, before) another.
template <class T = void>
T* at(const void* base, ptrdiff_t bytes) {
  return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(base) + bytes);
}
