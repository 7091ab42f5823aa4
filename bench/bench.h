/* Timing for the workloads. It asks Linux directly, so that it costs the same on either library. */
#ifndef BENCH_H
#define BENCH_H

#include <string.h>

static inline long bench_linux_call(long number, long a, long b, long c) {
  __asm__ volatile("int $0x80" : "+a"(number) : "b"(a), "c"(b), "d"(c) : "memory");
  return number;
}

static inline unsigned bench_microseconds(void) {
  enum { kClockGetTime = 265, kMonotonic = 1 };
  long now[2];
  bench_linux_call(kClockGetTime, kMonotonic, (long)now, 0);
  return now[0] * 1000000u + now[1] / 1000;
}

/* Prints "name|value". Names that are alike up to a ":" are one kind of work, and count once in the mean. One
 * that starts with "+" is shown below the mean, and is no part of it. */
static inline void bench_report(const char* name, unsigned value) {
  enum { kWrite = 4 };
  char text[16], *start = text + sizeof text;
  *--start = '\n';
  do *--start = '0' + value % 10;
  while (value /= 10);
  *--start = '|';
  bench_linux_call(kWrite, 1, (long)name, strlen(name));
  bench_linux_call(kWrite, 1, (long)start, text + sizeof text - start);
}

/* Runs a workload a few times; scripts/bench keeps the best. A workload that writes a file finds no file of
 * that name at the start of each round, outside the time: ext4 writes a file that was cut down to nothing out
 * to the disk as it is closed, and a round that cut down the file of the round before, or the other side's,
 * would first wait for that, every round but the first of whichever side ran first. */
static inline void bench_rounds(const char* name, const char* written, void (*workload)(void)) {
  enum { kUnlink = 10 };
  for (int round = 0; round < 5; ++round) {
    if (written) bench_linux_call(kUnlink, (long)written, 0, 0);
    unsigned start = bench_microseconds();
    workload();
    bench_report(name, bench_microseconds() - start);
  }
}

static inline void bench(const char* name, void (*workload)(void)) { bench_rounds(name, NULL, workload); }

/* For a workload that writes the file `written`. */
static inline void bench_writing(const char* name, const char* written, void (*workload)(void)) {
  bench_rounds(name, written, workload);
}

static inline unsigned bench_random(void) {
  static unsigned state = 1;
  return (state = state * 1664525 + 1013904223) >> 8;
}

/* Keeps a result, and the work behind it, from being optimised away. */
#define KEEP(value) __asm__ volatile("" : : "g"(value) : "memory")

#endif
