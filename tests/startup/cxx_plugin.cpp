// A C++ module. Loaded by a C program, it brings the C++ library in with it, and takes it away again when
// it is freed.
#include <new.h>

extern "C" int allocate() {
  int* block = new int(42);
  int value = *block;
  delete block;
  return value;
}
