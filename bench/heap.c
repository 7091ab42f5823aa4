#include <stdlib.h>

#include "bench.h"

/* Mostly small blocks, now and then a large one, replaced at random. */
static void mixed(void) {
  enum { kLive = 2000 };
  static void* blocks[kLive];
  for (int i = 0; i < 500000; ++i) {
    void** block = &blocks[bench_random() % kLive];
    free(*block);
    *block = malloc(1 + bench_random() % (i % 16 ? 128 : 4096));
  }
}

int main(void) {
  bench("malloc and free", mixed);
  return 0;
}
