#include <stdlib.h>

#include "bench.h"

/* A block taken and given straight back, as a function's scratch space is. */
static void fixed_pair(void) {
  for (int i = 0; i < 1000000; ++i) {
    void* block = malloc(64);
    KEEP(block);
    free(block);
  }
}

/* A thousand live blocks of 1 to 128 bytes, replaced at random. */
static void random_mix(void) {
  enum { kLive = 1000 };
  static void* blocks[kLive];
  for (int i = 0; i < 500000; ++i) {
    void** block = &blocks[bench_random() % kLive];
    free(*block);
    *block = malloc(1 + bench_random() % 128);
  }
}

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
  bench("malloc and free: fixed-size pair", fixed_pair);
  bench("malloc and free: random mix", random_mix);
  bench("malloc and free: now and then large", mixed);
  return 0;
}
