// The table's code is private to the library, so it is compiled in here, with records of the test's own.
#include "frames.h"

#include "core/prelude.h"
// after the prelude
#include "common/static_table.cpp"

template <char letter>
void step(int flag) {
  if (flag == 2) throw_letter<letter>();
  note(letter);
}

STATIC_RECORD records[] = {{step<'B'>, step<'b'>, 0x80000000},
                           {nullptr, step<'c'>, 0x80000000},
                           {step<'D'>, nullptr, 0x80000000},
                           {step<'A'>, step<'a'>, 0x7fffffff}};

TEST(order) {
  __ctordtorInit(1);
  __ctordtorInit(0);
  __ctordtorTerm(0);
  __ctordtorTerm(0);
  CHECK_TRACE("abcDBA");
  __ctordtorTerm(1);
  CHECK_TRACE("DBA");
}

SCENARIO(throwing_initialiser) {
  __ctordtorInit(0);
  try_catch([] { __ctordtorInit(2); }, "1a");
}
