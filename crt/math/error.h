// The error path of the mathematical functions.
#pragma once

#include "math/kernels.h"

// The hook's third argument.
enum class MathFunction {
  kLog = 0,
  kLog10 = 1,
  kExp = 3,
  kPow = 5,
  kAsin = 6,
  kAcos = 7,
  kAtan = 8,
  kAtan2 = 9,
  kSin = 10,
  kCos = 11,
  kTan = 12,
  kSinh = 14,
  kCosh = 15,
  kTanh = 16,
  kSqrt = 18,
  kErf = 19,
  kErfc = 20,
  kGamma = 22,
  kFmod = 24,
  kFrexp = 27,
  kLdexp = 28,
  kModf = 29,
  kHypot = 30,
  kPowi = 31,
};

// Gives the result of a call that has failed. When T is double, the hook may deal with the error; otherwise
// errno is set. `second` points at the second argument, of whatever type the function takes. The hook may
// jump out, so no MathFrame may be open.
template <class T>
[[gnu::cold]] T __math_error(MathFunction function, ErrorKind kind, const T& first,
                             const void* second = nullptr);
