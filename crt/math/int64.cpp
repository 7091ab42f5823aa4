// 64-bit arithmetic for compiled code. The compiler's own division routines, like the processor, raise the
// integer-divide exception for a zero divisor.
#include <qel/compiler.h>

#include "math/x87.h"

static uint64_t magnitude(int64_t value) { return value < 0 ? -uint64_t(value) : value; }

extern "C" int64_t __multi64(int64_t a, int64_t b) { return uint64_t(a) * uint64_t(b); }
extern "C" uint64_t __divu64(uint64_t a, uint64_t b) { return a / b; }
extern "C" uint64_t __modu64(uint64_t a, uint64_t b) { return a % b; }

extern "C" int64_t __modi64(int64_t a, int64_t b) {
  uint64_t remainder = magnitude(a) % magnitude(b);
  return a < 0 ? -remainder : remainder;
}

// Beyond 32 bits the x87 divides, so a zero divisor or an overflow follows the caller's exception masks.
extern "C" int64_t __divi64(int64_t a, int64_t b) {
  if (uint64_t(a | b) <= UINT32_MAX) return uint32_t(a) / uint32_t(b);
  unsigned control = read_control_word();
  write_control_word(control | PC_64 | RC_CHOP);
  int64_t quotient;
  asm volatile("fildll %2; fildll %1; fdiv %%st(1), %%st; fistpll %0; fstp %%st"
               : "=m"(quotient)
               : "m"(a), "m"(b)
               : "st", "st(1)");
  clear_exception_flags();
  write_control_word(control);
  return quotient;
}

// Put together from its bits, so that the precision control cannot round it.
extern "C" long double __u64toflt(uint64_t value) {
  constexpr unsigned kExponentOfBit63 = 16383 + 63;
  if (value == 0) return 0;
  unsigned shift = __builtin_clzll(value);
  struct {
    uint64_t significand, exponent;
  } bits = {value << shift, kExponentOfBit63 - shift};
  return __builtin_bit_cast(long double, bits);
}
