// The x87's arithmetic instructions. They are volatile because they depend on the control word and raise
// flags, neither of which the compiler knows about.
#pragma once

using Real = long double;

constexpr Real kHalfPi = 1.57079632679489661923132169163975144L;
constexpr Real kLn2 = 0.693147180559945309417232121458176568L;
constexpr Real kLog2E = 1.44269504088896340735992468100189214L;
constexpr Real kLog10Of2 = 0.301029995663981195213738894724493027L;

// Tests that a quiet NaN passes without raising the invalid flag.
inline bool is_nan(Real x) { return __builtin_isunordered(x, x); }
inline bool is_less(Real x, Real y) { return __builtin_isless(x, y); }

inline Real magnitude(Real x) { return __builtin_fabsl(x); }
inline Real with_sign(Real x, Real sign) { return __builtin_copysignl(x, sign); }
inline bool is_finite(Real x) { return is_less(magnitude(x), __builtin_infl()); }

namespace x87 {

inline Real square_root(Real x) {
  asm volatile("fsqrt" : "+t"(x));
  return x;
}

// These two round as the control word says.
inline Real round(Real x) {
  asm volatile("frndint" : "+t"(x));
  return x;
}

inline int round_to_int(Real x) {
  int result;
  asm volatile("fistpl %0" : "=m"(result) : "t"(x) : "st");
  return result;
}

// x * 2^n
inline Real scale(Real x, Real n) {
  asm volatile("fscale" : "+t"(x) : "u"(n));
  return x;
}

// Gives the significand, in [1, 2).
inline Real extract(Real x, Real& exponent) {
  asm volatile("fxtract" : "+t"(x), "=u"(exponent));
  return x;
}

// For |x| up to 1.
inline Real exp2_minus_1(Real x) {
  asm volatile("f2xm1" : "+t"(x));
  return x;
}

inline Real times_log2(Real factor, Real x) {
  asm volatile("fyl2x" : "+t"(x) : "u"(factor) : "st(1)");
  return x;
}

// For |x| up to 0.29.
inline Real times_log2_of_1_plus(Real factor, Real x) {
  asm volatile("fyl2xp1" : "+t"(x) : "u"(factor) : "st(1)");
  return x;
}

inline Real arctangent(Real y, Real x) {
  asm volatile("fpatan" : "+t"(x) : "u"(y) : "st(1)");
  return x;
}

// These three are for |x| below 2^63.
inline Real sine(Real x) {
  asm volatile("fsin" : "+t"(x));
  return x;
}

inline Real cosine(Real x) {
  asm volatile("fcos" : "+t"(x));
  return x;
}

inline Real tangent(Real x) {
  asm volatile("fptan; fstp %%st" : "+t"(x) : : "st(7)");
  return x;
}

// Of the quotient truncated toward zero.
inline Real remainder(Real x, Real y) {
  constexpr unsigned kIncomplete = 0x0400;
  unsigned short status;
  do asm volatile("fprem; fnstsw %1" : "+t"(x), "=a"(status) : "u"(y));
  while (status & kIncomplete);
  return x;
}

}  // namespace x87
