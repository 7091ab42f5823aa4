// The Bessel functions' arguments and errors. Under a control word that unmasks errors, the x87 traps on a
// subnormal or signaling number, so an argument meets it only inside a frame, where the record of an error is
// filled too. Only the hook runs under the caller's word.
#include <errno.h>
#include <math.h>

#include "core/exception.h"
#include "math/frame.h"

namespace {

constexpr Real kLargestArgument = 0x1p52, kInfinity = __builtin_infl();
constexpr double kSmallestForY1 = 3.5307223056415313e-308;

// A result, or an error with the default result and the numbers that the hook is told.
struct Report {
  Report(Real result) : value(result) {}
  Report(int error, const char* function, Real fallback, Real a, Real b = 0)
      : value(fallback), type(error), name(function), first(a), second(b) {}

  Real value;
  int type = 0;  // none
  const char* name = nullptr;
  Real first = 0, second = 0;
  bool negated = false;  // the result, and whatever the hook gives in its place
};

Report total_loss(const char* name, Real a, Real b = 0) { return {_MATH_TOTAL_LOSS, name, 0, a, b}; }
Report domain_error(const char* name, Real a, Real b = 0) { return {_MATH_DOMAIN, name, -kInfinity, a, b}; }

// The result as a double, which the checks of the higher orders look at.
Real rounded(Real x) {
  double result;
  leave(x, result);
  return result;
}

template <Real kernel(Real)>
Report fixed_order(const char* name, Real x) {
  if (is_nan(x)) return x;
  return magnitude(x) > kLargestArgument ? total_loss(name, x) : Report(kernel(x));
}

Report j0_of(Real x) { return fixed_order<kernel::j0>("_j0", x); }
Report j1_of(Real x) { return fixed_order<kernel::j1>("_j1", x); }

Report y0_of(Real x) {
  return __builtin_islessequal(x, 0) ? domain_error("_y0", x) : fixed_order<kernel::y0>("_y0", x);
}

Report y1_of(Real x) {
  if (!__builtin_islessequal(x, kSmallestForY1)) return fixed_order<kernel::y1>("_y1", x);
  if (x < 0) return domain_error("_y1", x);
  return x == 0 ? Report(-kInfinity) : Report(_MATH_UNDERFLOW, "_y1", -kInfinity, x);
}

unsigned size_of_order(int n) { return n < 0 ? -unsigned(n) : n; }

// Close to 0, an estimate says that the result is out of range.
Real jn_or_zero(unsigned n, Real x) {
  return 2 * x87::square_root(n) * kernel::exp2(-256.0L / n) > magnitude(x) ? 0 : kernel::jn(n, x);
}

Report jn_of(int order, Real x) {
  if (order == 0 || is_nan(x)) return j0_of(x);
  unsigned n = size_of_order(order);
  if (order < 0) x = -x;
  if (n == 1) return j1_of(x);
  if (x == 0) return n % 2 ? x : 0;  // J of an odd order is odd

  if (magnitude(x) > kLargestArgument) return total_loss("_jn", n, x);
  Real result = rounded(jn_or_zero(n, x));
  return magnitude(result) < DBL_MIN ? Report(_MATH_UNDERFLOW, "_jn", 0, n, x) : result;
}

Report yn_of(int order, Real x) {
  if (is_nan(x)) return x;
  if (x <= 0) return domain_error("_yn", order, x);
  if (x > kLargestArgument) return total_loss("_yn", order, x);
  unsigned n = size_of_order(order);
  if (n == 0) return y0_of(x);

  // Y of a negative odd order is minus Y of the positive one: the error path, and the hook, see the positive
  // order's, and the sign comes after them, as for the order -1.
  bool negated = order < 0 && n % 2;
  Report report = n == 1 ? y1_of(x) : rounded(kernel::yn(n, x));
  if (n > 1 && report.value < -DBL_MAX)
    report = {_MATH_OVERFLOW, "_yn", -kInfinity, Real(n), x};
  else if (n > 1 && magnitude(report.value) < DBL_MIN)
    return {_MATH_UNDERFLOW, "_yn", 0, Real(n), x};
  report.negated = negated;
  return report;
}

// The record holds the default result, which the hook may replace.
[[gnu::cold]] const double& __bessel_error(MathErrorRecord& record, const double& fallback) {
  if (__matherr_hook(&record, 0, 0)) return record.retval;
  errno = record.type == _MATH_DOMAIN ? EDOM : ERANGE;
  return fallback;
}

template <auto body, class... Arguments>
double run(const Arguments&... arguments) {
  MathErrorRecord record;
  double result;
  bool negated;
  {
    MathFrame frame;
    Report report = body(enter(arguments)...);
    record = {.type = report.type, .name = report.name};
    leave(report.value, result);
    leave(report.value, record.retval);
    leave(report.first, record.first);
    leave(report.second, record.second);
    negated = report.negated;
    asm volatile("" : "+m"(record), "+r"(negated));
  }
  const double& value = record.type ? __bessel_error(record, result) : result;
  return negated ? -value : value;
}

}  // namespace

extern "C" double _j0(PassedDouble x) { return run<j0_of>(x); }
extern "C" double _j1(PassedDouble x) { return run<j1_of>(x); }
extern "C" double _y0(PassedDouble x) { return run<y0_of>(x); }
extern "C" double _y1(PassedDouble x) { return run<y1_of>(x); }
extern "C" double _jn(int order, PassedDouble x) { return run<jn_of>(order, x); }
extern "C" double _yn(int order, PassedDouble x) { return run<yn_of>(order, x); }
