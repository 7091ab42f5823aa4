// A program's own operators serve the library's other forms too.
#include <stdlib.h>

#include <new>

#include "check.h"

static int live;

void* operator new(size_t size) {
  ++live;
  return malloc(size);
}

#pragma GCC diagnostic ignored "-Wsized-deallocation"
void operator delete(void* block) noexcept {
  --live;
  free(block);
}

TEST(other_forms_use_the_replacements) {
  void* array = operator new[](10);
  void* sized = operator new[](10);
  CHECK_EQ(live, 2);
  operator delete[](array);
  operator delete[](sized, 10);
  CHECK_EQ(live, 0);
}

// Their memory goes back through the program's operator delete, so it must come from its operator new.
TEST(nothrow_forms_use_the_replacement) {
  void* single = operator new(10, std::nothrow);
  void* array = operator new[](10, std::nothrow);
  CHECK_EQ(live, 2);
  operator delete(single);
  operator delete[](array);
  CHECK_EQ(live, 0);
}
