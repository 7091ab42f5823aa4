// The Bessel functions' arguments and errors.
#include <errno.h>
#include <math.h>

#include "core/exception.h"
#include "math/frame.h"

namespace {

constexpr double kLargestArgument = 0x1p52;
constexpr double kSmallestForY1 = 3.5307223056415313e-308;

// The arguments as the hook is told them.
struct Call {
  const char* name;
  double first, second;
};

[[gnu::cold]] double __bessel_error(int type, const Call& call, double fallback) {
  MathErrorRecord record = {type, call.name, call.first, call.second, fallback};
  if (__matherr_hook(&record, 0, 0)) return record.retval;
  errno = type == _MATH_DOMAIN ? EDOM : ERANGE;
  return fallback;
}

double total_loss(const Call& call) { return __bessel_error(_MATH_TOTAL_LOSS, call, 0); }
double domain_error(const Call& call) { return __bessel_error(_MATH_DOMAIN, call, -HUGE_VAL); }
double underflow(const Call& call) { return __bessel_error(_MATH_UNDERFLOW, call, 0); }
double overflow(const Call& call) { return __bessel_error(_MATH_OVERFLOW, call, -HUGE_VAL); }

template <class Kernel>
double compute(const double& x, Kernel kernel) {
  MathFrame frame;
  double result;
  leave(kernel(enter(x)), result);
  return result;
}

template <class Kernel>
double fixed_order(const char* name, double x, Kernel kernel) {
  if (is_nan(x)) return x;
  return magnitude(x) > kLargestArgument ? total_loss({name, x}) : compute(x, kernel);
}

unsigned size_of_order(int n) { return n < 0 ? -unsigned(n) : n; }

// Close to 0, an estimate says that the result is out of range.
Real jn_or_zero(unsigned n, Real x) {
  return 2 * x87::square_root(n) * kernel::exp2(-256.0L / n) > magnitude(x) ? 0 : kernel::jn(n, x);
}

}  // namespace

extern "C" double _j0(double x) { return fixed_order("_j0", x, kernel::j0); }
extern "C" double _j1(double x) { return fixed_order("_j1", x, kernel::j1); }

extern "C" double _y0(double x) {
  return __builtin_islessequal(x, 0) ? domain_error({"_y0", x}) : fixed_order("_y0", x, kernel::y0);
}

extern "C" double _y1(double x) {
  if (!__builtin_islessequal(x, kSmallestForY1)) return fixed_order("_y1", x, kernel::y1);
  if (x < 0) return domain_error({"_y1", x});
  return x == 0 ? -HUGE_VAL : __bessel_error(_MATH_UNDERFLOW, {"_y1", x}, -HUGE_VAL);
}

extern "C" double _jn(int order, double x) {
  if (order == 0 || is_nan(x)) return _j0(x);
  if (x == 0) return 0;
  unsigned n = size_of_order(order);
  if (order < 0) x = -x;
  if (n == 1) return _j1(x);

  Call call = {"_jn", double(n), x};
  if (magnitude(x) > kLargestArgument) return total_loss(call);
  double result = compute(x, [n](Real argument) { return jn_or_zero(n, argument); });
  return magnitude(result) < DBL_MIN ? underflow(call) : result;
}

extern "C" double _yn(int order, double x) {
  if (is_nan(x)) return x;
  Call call = {"_yn", double(order), x};
  if (x <= 0) return domain_error(call);
  if (x > kLargestArgument) return total_loss(call);
  unsigned n = size_of_order(order);
  int sign = order < 0 && n % 2 ? -1 : 1;
  if (n <= 1) return n ? sign * _y1(x) : _y0(x);

  call.first = n;
  double result = compute(x, [n](Real argument) { return kernel::yn(n, argument); });
  if (result < -DBL_MAX) return overflow(call);
  return magnitude(result) < DBL_MIN ? underflow(call) : sign * result;
}
