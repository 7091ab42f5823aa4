// usage: math_accuracy [SAMPLES]
//
// Measures the kernels against quadruple precision, and fails when one is worse than its bound.
#include <math.h>
#include <quadmath.h>
#include <stdio.h>
#include <stdlib.h>

#include "math/kernels.h"

namespace {

using Quad = __float128;

int samples = 20000;
bool failed;

double between(double low, double high) { return low + (high - low) * drand48(); }
double power_of_2(double low, double high) { return exp2(between(low, high)); }
double either_sign(double x) { return drand48() < 0.5 ? -x : x; }

// Where the angle's reduction matters most.
double near_multiple_of_half_pi(double bits) { return Quad(round(power_of_2(0, bits))) * acosq(0); }

struct Sample {
  Outcome ours;
  Quad exact;
};

// The value is rounded to a double first, so that rounding counts too, and 0.5 is the most a
// perfectly rounded normal result can show. The unit is the last of 53 bits: 2^-52 for an exact
// 1.5.
double ulps(const Sample& sample) {
  return fabsq(double(sample.ours.value) - sample.exact) / ldexpq(1, ilogbq(sample.exact) - 52);
}

// Absolute below 1 and relative above it, as a relative error has no limit next to a Bessel
// function's zeros, while Y can also be huge.
double absolute(const Sample& sample) {
  return fabsq(double(sample.ours.value) - sample.exact) / fmaxq(1, fabsq(sample.exact));
}

double relative(const Sample& sample) { return fabsq(double(sample.ours.value) / sample.exact - 1); }

template <class Take>
void measure(const char* name, double (*error_of)(const Sample&), double bound, int count, Take take) {
  double worst = 0;
  for (int i = 0; i < count; ++i) {
    Sample sample = take();
    // A reported error counts as infinitely wrong. Equal values are settled before error_of(),
    // where two zeros or two infinities have no meaningful quotient.
    double error = sample.ours.error ? INFINITY : sample.exact == sample.ours.value ? 0 : error_of(sample);
    // A NaN is greater than nothing, so it has to be asked for; once in `worst` it stays, and then
    // also fails the comparison with the bound below.
    if (isnan(error) || error > worst) worst = error;
  }
  printf(error_of == ulps ? "| %s | %.2f ulp |\n" : "| %s | %.1e |\n", name, worst);
  if (worst <= bound) return;
  printf("FAILED: the bound is %g\n", bound);
  failed = true;
}

// `argument` is pasted into the lambda as an expression, so a new one is drawn for each sample.
#define UNARY(label, function, reference, bound, argument) \
  measure(label, ulps, bound, samples, [] {                \
    double x = argument;                                   \
    return Sample{kernel::function(x), reference(x)};      \
  })

double angle() {
  switch (lrand48() % 5) {
    case 0: return between(-10, 10);
    case 1: return either_sign(power_of_2(-30, 62.9));
    case 2: return near_multiple_of_half_pi(50);
    case 3: return between(16384, 32768);
    default:  // where the instruction's own answer is only just accepted
      double x = near_multiple_of_half_pi(12);
      return x + x / 32768 * between(-2, 2);
  }
}

double up_to_1() { return either_sign(drand48() < 0.5 ? power_of_2(-60, 0) : 1 - power_of_2(-53, 0)); }
double wide(double limit) {
  return drand48() < 0.5 ? between(-limit, limit) : either_sign(power_of_2(-60, 1));
}
double positive() { return drand48() < 0.5 ? power_of_2(-1070, 1020) : 1 + up_to_1() / 2; }

Sample power() {
  // Chosen so that the result's exponent, y * log2(x), lies within 1020 either way: for x = 8, y
  // goes to 340. An x of 1 makes this a division by 0, and the next line does not use y then.
  double x = positive(), y = between(-1020, 1020) / log2(x);
  return x == 1 ? Sample{kernel::pow(x, 2), 1} : Sample{kernel::pow(x, y), powq(x, y)};
}

void elementary() {
  UNARY("`log`", log, logq, 0.51, positive());
  UNARY("`log10`", log10, log10q, 0.51, positive());
  // Up to 708 both e^x and e^-x are normal doubles. The sinh and cosh below reach 710, as they
  // halve e^x, and tanh has rounded to 1 before 22.
  UNARY("`exp`", exp, expq, 1, wide(708));
  measure("`pow`", ulps, 1, samples, power);
  UNARY("`sin`", sin, sinq, 1, angle());
  UNARY("`cos`", cos, cosq, 1, angle());
  UNARY("`tan`", tan, tanq, 1.3, angle());
  UNARY("`asin`", asin, asinq, 0.51, up_to_1());
  UNARY("`acos`", acos, acosq, 0.51, up_to_1());
  UNARY("`atan`", atan, atanq, 0.51, either_sign(power_of_2(-60, 60)));
  measure("`atan2`", ulps, 0.51, samples, [] {
    double y = wide(100), x = wide(100);
    return Sample{kernel::atan2(y, x), atan2q(y, x)};
  });
  UNARY("`sinh`", sinh, sinhq, 1, wide(710));
  UNARY("`cosh`", cosh, coshq, 1, wide(710));
  UNARY("`tanh`", tanh, tanhq, 0.51, wide(22));
  measure("`_hypot`", ulps, 0.51, samples, [] {
    double x = power_of_2(-1020, 1020), y = x * between(0, 2);
    return Sample{kernel::hypot(x, y), hypotq(x, y)};
  });
}

void special() {
  UNARY("`_erf`", erf, erfq, 0.51, wide(7));
  UNARY("`_erfc`", erfc, erfcq, 2, drand48() < 0.5 ? wide(9) : between(8, 26.5));
  UNARY("`_gamma`", log_gamma, lgammaq, 2, drand48() < 0.8 ? between(0, 11) : power_of_2(-1000, 1000));
}

// Orders 0 and 1 are `order` itself; 2 stands for any order from there to 120.
template <bool kSecondKind>
void bessel(const char* name, int order) {
  measure(name, absolute, 1e-14, samples / 10, [order] {
    int n = order < 2 ? order : 2 + lrand48() % 119;
    // Higher orders get no small x, where Y would overflow; at x = 1 even Y of order 120 is about
    // -2e232.
    double x = drand48() < 0.7 || n > 1 ? between(1, 100) : power_of_2(-40, 2.5);
    if (kSecondKind) return Sample{n > 1 ? kernel::yn(n, x) : n ? kernel::y1(x) : kernel::y0(x), ynq(n, x)};
    return Sample{n > 1 ? kernel::jn(n, x) : n ? kernel::j1(x) : kernel::j0(x), jnq(n, x)};
  });
}

void bessel_functions() {
  bessel<false>("`_j0` below 100", 0);
  bessel<false>("`_j1` below 100", 1);
  bessel<false>("`_jn` below 100", 2);
  bessel<true>("`_y0` below 100", 0);
  bessel<true>("`_y1` below 100", 1);
  bessel<true>("`_yn` below 100", 2);
  measure("`_jn`, `_yn`, x up to 2^52, n up to 40000", absolute, 1e-14, samples / 200, [] {
    double x = drand48() < 0.5 ? between(8000, 40000) : power_of_2(14, 52);
    int n = between(2, fmin(x, 40000));
    return drand48() < 0.5 ? Sample{kernel::jn(n, x), jnq(n, x)} : Sample{kernel::yn(n, x), ynq(n, x)};
  });
  // With n this far above x, J can fall below 1e-100, and absolute() would accept a 0 for it.
  measure("`_jn`, `_yn`, n above x, up to 40000 (relative)", relative, 1e-12, samples / 200, [] {
    double x = between(14000, 39000);
    int n = x + between(0, 1000);
    return drand48() < 0.5 ? Sample{kernel::jn(n, x), jnq(n, x)} : Sample{kernel::yn(n, x), ynq(n, x)};
  });
}

}  // namespace

int main(int argc, char** argv) {
  constexpr int kSkipped = 77;
  // Where the x87 works in its full 64 bits, the sine of 1 has bits beyond a double's 53 and
  // changes on conversion; one computed as a double does not.
  if (Real sine = x87::sine(1); sine == double(sine)) {
    puts("This x87 is emulated.");
    return kSkipped;
  }
  if (argc > 1) samples = atoi(argv[1]);
  elementary();
  special();
  bessel_functions();
  return failed;
}
