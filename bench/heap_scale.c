/* What a heap operation costs as the heap fills, and what the blocks cost in memory. */
#include <stdlib.h>

#include "bench.h"

enum { kMost = 1000000 };
static void* blocks[kMost];
static unsigned live;

static void* any_block(void) { return malloc(1 + bench_random() % 128); }

/* Picks among the first `live` blocks, so one function serves both fills: main raises live between
   the two runs. */
static void replace(void) {
  for (int i = 0; i < 200000; ++i) {
    void** block = &blocks[bench_random() % live];
    free(*block);
    *block = any_block();
  }
}

static unsigned peak_kib(void) {
  /* In the kernel's rusage two times of two longs each come first, so the peak resident size is
     long number 4, in KiB. */
  enum { kGetUsage = 77, kPeakField = 4 };
  long usage[18];
  bench_linux_call(kGetUsage, 0, (long)usage, 0);
  return usage[kPeakField];
}

int main(void) {
  while (live < 1000) blocks[live++] = any_block();
  bench("+replace among a thousand blocks", replace);
  while (live < kMost) blocks[live++] = any_block();
  bench("+replace among a million blocks", replace);
  /* The factor gives thousandths of a MB, as microseconds are of a millisecond: 100000 KiB become
     102400, or 102.4 MB. */
  bench_report("+peak memory with a million (MB)", peak_kib() * 1.024);
  return 0;
}
