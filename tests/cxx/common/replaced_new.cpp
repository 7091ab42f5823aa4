// A program's own operators serve the library's other forms too.
#include <iostream.h>
#include <qel/sys.h>
#include <stdio.h>
#include <stdlib.h>

#include <new>

#include "check.h"

static int live, made;

void* operator new(size_t size) {
  ++live, ++made;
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

// What the library keeps for the standard streams is the program's operators' to make and free all the same.
TEST(the_standard_streams_words_use_the_replacements) {
  int made_before = made;
  cout.iword(5) = 1;
  CHECK_EQ(made - made_before, 1);
  cout = cout.rdbuf();
  CHECK_EQ(live, 0);
}

// A module's forms use its own operators, as the program's use the program's; a module without any uses the
// program's.
struct Counts {
  int made, live, foreign;
};

static const Counts* every_form_of(const char* module_name) {
  char name[400];
  sprintf(name, "%s\\cxx\\common\\%s", getenv("TEST_BUILD"), module_name);
  HostModule module;
  void* every_form;
  if (!CHECK_EQ(_SysLoadModule(name, &module), 0) ||
      !CHECK(!_SysGetProcAddr(module, "every_form", &every_form)))
    return nullptr;
  static Counts counts;
  counts = *reinterpret_cast<const Counts* (*)()>(every_form)();
  CHECK_EQ(_SysFreeModule(module), 0);
  return &counts;
}

TEST(a_modules_own_operators_serve_its_other_forms) {
  int made_before = made;
  if (const Counts* counts = every_form_of("own_operators.dll")) {
    CHECK_EQ(counts->made, 9);
    CHECK_EQ(counts->live, 0);
    CHECK_EQ(counts->foreign, 0);
  }
  CHECK_EQ(made, made_before);
}

TEST(a_module_without_operators_has_the_programs) {
  int made_before = made;
  if (const Counts* counts = every_form_of("library_operators.dll")) CHECK_EQ(counts->made, 0);
  CHECK_EQ(made - made_before, 9);
  CHECK_EQ(live, 0);
}
