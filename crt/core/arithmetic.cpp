// Absolute values, division with remainder, and the pseudo-random sequence of each thread.
#include <qel/compiler.h>
#include <stdlib.h>

#include "core/local.h"

extern "C" {

// The negation is unsigned, so the most negative value comes back unchanged.
int abs(int n) { return n < 0 ? -unsigned(n) : n; }
long labs(long n) { return abs(n); }
long long llabs(long long n) { return n < 0 ? -uint64_t(n) : n; }

div_t div(int n, int d) { return {n / d, n % d}; }
ldiv_t ldiv(long n, long d) { return {n / d, n % d}; }
lldiv_t lldiv(long long n, long long d) { return {__divi64(n, d), __modi64(n, d)}; }

void srand(unsigned seed) { _CrtGetLocalData()->rand_seed = seed; }

int rand() {
  unsigned& seed = _CrtGetLocalData()->rand_seed;
  seed = seed * 1103515245 + 12345;
  return seed >> 16 & RAND_MAX;
}

}  // extern "C"
