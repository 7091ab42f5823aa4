// A C++ module. Loaded by a C program, it brings the C++ library in with it, and takes it away again when
// it is freed.
#include <new.h>

// A static of an inline function, which g++ would make one for the whole process, so that the dynamic linker
// could never free the module.
inline int& calls() {
  static int count;
  return count;
}

extern "C" int allocate() {
  int* block = new int(42 + calls()++);
  int value = *block;
  delete block;
  return value;
}
