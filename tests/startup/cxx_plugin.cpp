// A C++ module. Loaded by a C program, it brings the C++ library in with it, and takes it away again when
// it is freed.
#include <new.h>

extern "C" int allocate_twice() {
  int* plain = new int(20);
  int* debug = new (__FILE__, __LINE__) int(22);
  int sum = *plain + *debug;
  delete plain;
  operator delete(debug, __FILE__, __LINE__);
  return sum;
}
