#include <math.h>

#include "bench.h"

static void mixed(void) {
  double sum = 0;
  for (int i = 0; i < 40000; ++i) {
    double x = 0.01 + bench_random() % 10000 * 0.001;
    sum += sin(x) + exp(-x) + log(x) + pow(x, 1.7) + sqrt(x);
  }
  KEEP(sum);
}

/* A million calls, so that the milliseconds are nanoseconds a call. */
static void roots(void) {
  double sum = 0, x = 1;
  for (int i = 0; i < 1000000; ++i, x += 0.25) sum += sqrt(x);
  KEEP(sum);
}

int main(void) {
  bench("mathematics: sin, exp, log, pow and sqrt", mixed);
  bench("+sqrt, ns a call", roots);
  return 0;
}
