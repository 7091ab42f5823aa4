// A throw through three frames that each have an object to destroy. On QEL, throw.S has the frames.
#include "bench.h"

extern "C" void destroy(void* object) { KEEP(object); }

#ifdef __QEL__
#include <qel/cxx.h>

extern "C" void with_object(void body());
extern "C" void catch_int(void body());

static void throw_int() {
  static const __td descriptor = {1, nullptr, "i:0"};
  __ThrowRecord record;
  int object = 1;
  __Throw(&record, &descriptor, &object);
}
#else
[[gnu::noipa]] static void with_object(void body()) {
  struct Object {
    ~Object() { destroy(this); }
  } object;
  body();
}

[[gnu::noipa]] static void catch_int(void body()) {
  try {
    body();
  } catch (int) {
  }
}

static void throw_int() { throw 1; }
#endif

int main() {
  bench("+throw through three frames", [] {
    for (int i = 0; i < 5000; ++i)
      catch_int([] { with_object([] { with_object([] { with_object(throw_int); }); }); });
  });
}
