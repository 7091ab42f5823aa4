// String functions that check the heap after they have written to it. They avoid the plain forms that call
// _debug_mem_ptr, whose check would come first and know nothing of the caller's source line.
#include "format/strings.h"

#include <qel/compiler.h>

#include "memory/debug/verify.h"

namespace {

template <class T>
T* checked(T* destination, size_t length, const Caller& caller) {
  check_range(destination, length, caller);
  return destination;
}

// Gives the length of the result.
size_t store_at(char* to, size_t offset, const char* from, size_t length) {
  copy_units(to + offset, from, length)[length] = '\0';
  return offset + length;
}

}  // namespace

extern "C" void* _debug_memcpy(void* to, const void* from, size_t n, const char* file, size_t line) {
  return checked(_pfmemcpy(to, from, n), n, {file, line});
}

extern "C" void* _debug_memmove(void* to, const void* from, size_t n, const char* file, size_t line) {
  return checked(_pfmemmove(to, from, n), n, {file, line});
}

extern "C" void* _debug_memset(void* to, int c, size_t n, const char* file, size_t line) {
  fill_bytes(to, c, n);
  return checked(to, n, {file, line});
}

extern "C" char* _debug_strcpy(char* to, const char* from, const char* file, size_t line) {
  return checked(to, store_at(to, 0, from, strlen(from)), {file, line});
}

extern "C" char* _debug_strncpy(char* to, const char* from, size_t n, const char* file, size_t line) {
  return checked(copy_padded(to, from, n), n, {file, line});
}

extern "C" char* _debug_strcat(char* to, const char* from, const char* file, size_t line) {
  return checked(to, store_at(to, strlen(to), from, strlen(from)), {file, line});
}

extern "C" char* _debug_strncat(char* to, const char* from, size_t n, const char* file, size_t line) {
  store_at(to, strlen(to), from, length_of(from, n));
  return checked(to, n, {file, line});
}

extern "C" char* _debug_strset(char* text, int c, const char* file, size_t line) {
  size_t length = strlen(text);
  fill_bytes(text, c, length);
  return checked(text, length, {file, line});
}

extern "C" char* _debug_strnset(char* text, int c, size_t n, const char* file, size_t line) {
  fill_bytes(text, c, length_of(text, n));
  return checked(text, n, {file, line});
}
