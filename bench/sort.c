/*
 * Times qsort on 50000 random keys, bare and at the head of records. Each round fills its array
 * anew, inside the time, as the round before left it sorted.
 */
#include <stdlib.h>

#include "bench.h"

enum { kCount = 50000 };

struct record {
  int key, payload[5];
};

/* Reads the int at the start of an element, so key must stay the first field of record. */
static int compare(const void* a, const void* b) {
  int x = *(const int*)a, y = *(const int*)b;
  /* A plain x - y could overflow. */
  return (x > y) - (x < y);
}

static void sort_integers(void) {
  static int array[kCount];
  for (int i = 0; i < kCount; ++i) array[i] = bench_random();
  qsort(array, kCount, sizeof *array, compare);
}

static void sort_records(void) {
  static struct record array[kCount];
  for (int i = 0; i < kCount; ++i) array[i].key = bench_random();
  qsort(array, kCount, sizeof *array, compare);
}

int main(void) {
  bench("qsort: integers", sort_integers);
  bench("qsort: 24-byte records", sort_records);
  return 0;
}
