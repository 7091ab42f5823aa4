/*
 * Times sprintf and the parsing of numbers on a table of 1024 samples. main fills values and the
 * three text tables before the first workload, so that making them stays outside the times. The
 * workloads then go round the tables by i % kSamples.
 */
#include <stdio.h>
#include <stdlib.h>

#include "bench.h"

enum { kSamples = 1024 };
static char text[256], doubles[kSamples][32], integers[kSamples][16], records[kSamples][80];
static double values[kSamples];

static void format_integers(void) {
  for (int i = 0; i < 30000; ++i) {
    /* bench_random gives 24 bits, 0 to 16777215, so the numbers run from -5000000 to 11777215 and
       both signs occur. */
    sprintf(text, "%d", (int)bench_random() - 5000000);
    sprintf(text, "item %5u of %08x: %s, %lld", i, bench_random(), "name", bench_random() * 1000003LL);
  }
}

static void format_floating(void) {
  for (int i = 0; i < 8000; ++i) {
    double value = values[i % kSamples];
    sprintf(text, "%.2f %e %g", value, value, value);
    sprintf(text, "%.17g", value);
  }
}

static void parse_floating(void) {
  for (int i = 0; i < 50000; ++i) {
    /* The volatile store keeps the conversion from being dropped. */
    volatile double value = strtod(doubles[i % kSamples], NULL);
    (void)value;
  }
}

static void parse_integers(void) {
  for (int i = 0; i < 200000; ++i) KEEP(strtol(integers[i % kSamples], NULL, 10));
}

static void scan_records(void) {
  int number;
  double value;
  /* From "-42, sample 3.5" this takes -42, "sample" and 3.5. */
  for (int i = 0; i < 20000; ++i) KEEP(sscanf(records[i % kSamples], "%d, %s %lf", &number, text, &value));
}

int main(void) {
  for (int i = 0; i < kSamples; ++i) {
    /* Mostly everyday magnitudes. */
    values[i] = bench_random() / (1.0 + bench_random() % 10000) * (i % 16 ? 1 : 1e-40);
    sprintf(doubles[i], "%.*g", i % 2 ? 15 : 6, values[i]);
    /* The shift varies the length: 11777215 stays whole at i = 0 and becomes 359 at i = 15. */
    sprintf(integers[i], "%d", (int)(bench_random() - 5000000) >> i % 16);
    sprintf(records[i], "%s, sample %s", integers[i], doubles[i]);
  }
  bench("integer formatting: sprintf", format_integers);
  bench("floating formatting: sprintf", format_floating);
  bench("parsing: strtod", parse_floating);
  bench("parsing: strtol", parse_integers);
  bench("parsing: sscanf", scan_records);
  return 0;
}
