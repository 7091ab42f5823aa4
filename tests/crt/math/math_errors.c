/*
 * Drives the error paths of the library's math functions through a table of cases, each with a
 * call, the result and errno it must leave, and what the error hook must be told. gives() makes
 * one call under callers_word and checks the result, errno and control word; hook_saw() then
 * checks the copy that hook() left in `seen`. The table runs without a hook, with one that
 * declines and with one that takes the error over, and again for a caller with exceptions
 * unmasked. A trap during a call comes back through jump_out() to the latest setjmp().
 */
#include <float.h>
#include <limits.h>
#include <math.h>
#include <qel/runtime.h>
#include <setjmp.h>
#include <signal.h>
#include <string.h>

#include "check.h"

#define INF HUGE_VAL
/* The sign counts, as results are compared bit by bit: the x87's own answer to an invalid
   operation is the negative quiet NaN, written -NAN in the table. */
#define NAN __builtin_nan("")

enum { UNDERFLOW = 3001, OVERFLOW = 3002, DIVIDE = 3004, INVALID = 3006, HOOK_RESULT = 42 };

/* What hook() was told last. gives() resets only `calls`, so the rest belongs to the latest case
   only if `calls` is 1. */
static struct {
  MathErrorRecord record;
  int kind, code, calls;
  unsigned control_word;
} seen;
/* At 0 the hook only looks on, and the library goes on with its own result and errno; otherwise
   the hook's result is the function's, and errno stays untouched. */
static int hook_handles;

static int hook(MathErrorRecord* record, int kind, int code) {
  /* Copied before the hook writes its own result, so seen.record.retval is what the library was
     about to return. */
  seen.record = *record;
  seen.kind = kind;
  seen.code = code;
  seen.control_word = _control87(0, 0);
  ++seen.calls;
  if (hook_handles) record->retval = HOOK_RESULT;
  return hook_handles;
}

/* Tells -0 from 0 and compares a NaN with its sign and payload, where == would call a NaN unequal
   to itself. */
static int is_same(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

/* A double as an integer, which no x87 instruction touches on its way to a call. */
static long long bits_of(const double* x) {
  long long bits;
  memcpy(&bits, x, sizeof bits);
  return bits;
}

static int exponent;
static double whole;

/* Volatile, so that the compiler takes them as they are. */
typedef double OfBits(long long), OfBitsAndInt(long long, int), OfIntAndBits(int, long long);
/* A long long takes the same eight bytes of the 32-bit x86 stack as a double, so the callee finds
   its argument where it looks for it. */
static OfBits* volatile j0_of_bits = (OfBits*)(void*)_j0;
static OfBitsAndInt* volatile ldexp_of_bits = (OfBitsAndInt*)(void*)ldexp;
static OfBitsAndInt* volatile powi_of_bits = (OfBitsAndInt*)(void*)__powi;
static OfIntAndBits* volatile jn_of_bits = (OfIntAndBits*)(void*)_jn;
static OfIntAndBits* volatile yn_of_bits = (OfIntAndBits*)(void*)_yn;

/* These four give functions with an int parameter the shape of Case.two. The int survives the
   detour, since a double holds INT_MIN and INT_MAX exactly. */
static double call_ldexp(double x, double n) { return ldexp_of_bits(bits_of(&x), n); }
static double call_powi(double x, double n) { return powi_of_bits(bits_of(&x), n); }
static double call_jn(double n, double x) { return jn_of_bits(n, bits_of(&x)); }
static double call_yn(double n, double x) { return yn_of_bits(n, bits_of(&x)); }

/* These fill a Case from `text` to `y`. ONE leaves y at 0, which is also what hook_saw() then
   expects as the record's second argument. */
#define ONE(function, x) #function "(" #x ")", function, NULL, x, 0
#define TWO(function, x, y) #function "(" #x ", " #y ")", NULL, function, x, y

/* `result` and `error` hold when no hook takes over; `type`, `kind`, `code` and `name` are what a
   hook must be told. */
static const struct Case {
  const char* text;
  double (*one)(double), (*two)(double, double);
  double x, y, result;
  int error, type, kind, code;
  const char* name;
} cases[] = {
    /* clang-format off */
    {ONE(log, 0),                -INF, ERANGE, _MATH_SINGULARITY, DIVIDE,     0, "log"},
    {ONE(log, -1),               -NAN, EDOM,   _MATH_DOMAIN,      INVALID,    0, "log"},
    {ONE(log, -1e-310),          -NAN, EDOM,   _MATH_DOMAIN,      INVALID,    0, "log"},
    {ONE(log10, -0.0),           -INF, ERANGE, _MATH_SINGULARITY, DIVIDE,     1, "log10"},
    {ONE(exp, 1000),              INF, ERANGE, _MATH_OVERFLOW,    OVERFLOW,   3, "exp"},
    {ONE(exp, 1e300),             INF, ERANGE, _MATH_OVERFLOW,    OVERFLOW,   3, "exp"},
    {ONE(exp, -720),                0, ERANGE, _MATH_UNDERFLOW,   UNDERFLOW,  3, "exp"},
    {ONE(exp, -1e300),              0, ERANGE, _MATH_UNDERFLOW,   UNDERFLOW,  3, "exp"},
    {ONE(exp, -INF),                0, ERANGE, _MATH_OTHER,       INVALID,    3, "exp"},
    {TWO(pow, 0, 0),              NAN, EDOM,   _MATH_DOMAIN,      2006,       5, "pow"},
    {TWO(pow, 0, NAN),            NAN, EDOM,   _MATH_DOMAIN,      2006,       5, "pow"},
    {TWO(pow, -0.0, -1),         -INF, EDOM,   _MATH_DOMAIN,      INVALID,    5, "pow"},
    {TWO(pow, -0.0, -2),          INF, EDOM,   _MATH_DOMAIN,      INVALID,    5, "pow"},
    {TWO(pow, -0.0, -INF),        INF, EDOM,   _MATH_DOMAIN,      INVALID,    5, "pow"},
    {TWO(pow, -8, 0.5),          -NAN, EDOM,   _MATH_DOMAIN,      INVALID,    5, "pow"},
    {TWO(pow, -1e-310, 0.5),     -NAN, EDOM,   _MATH_DOMAIN,      INVALID,    5, "pow"},
    {TWO(pow, 10, 5000),          INF, ERANGE, _MATH_OVERFLOW,    OVERFLOW,   5, "pow"},
    {TWO(pow, -0.1, -5001),      -INF, ERANGE, _MATH_OVERFLOW,    OVERFLOW,   5, "pow"},
    {TWO(pow, -0.5, 1e20),          0, ERANGE, _MATH_OTHER,       INVALID,    5, "pow"},
    {TWO(pow, 2, -INF),             0, ERANGE, _MATH_OTHER,       INVALID,    5, "pow"},
    {TWO(pow, 1, INF),            NAN, EDOM,   _MATH_OTHER,       INVALID,    5, "pow"},
    {TWO(pow, -INF, 0),          -NAN, EDOM,   _MATH_OTHER,       INVALID,    5, "pow"},
    {ONE(asin, 2),                  0, EDOM,   _MATH_DOMAIN,      INVALID,    6, "asin"},
    {ONE(acos, -INF),               0, EDOM,   _MATH_DOMAIN,      INVALID,    7, "acos"},
    {TWO(atan2, 0, -0.0),           0, EDOM,   _MATH_DOMAIN,      2014,       9, "atan2"},
    {TWO(atan2, 1e-300, 1e300),     0, EDOM,   _MATH_UNDERFLOW,   UNDERFLOW,  9, "atan2"},
    {TWO(atan2, -1e-310, 1e10),     0, EDOM,   _MATH_UNDERFLOW,   UNDERFLOW,  9, "atan2"},
    {ONE(sin, 0x1p63),            NAN, EDOM,   _MATH_TOTAL_LOSS,  2017,      10, "sin"},
    {ONE(cos, -INF),              NAN, EDOM,   _MATH_OTHER,       INVALID,   11, "cos"},
    {ONE(tan, -NAN),             -NAN, EDOM,   _MATH_OTHER,       INVALID,   12, "tan"},
    {ONE(sinh, -20000),          -INF, ERANGE, _MATH_OVERFLOW,    OVERFLOW,  14, "sinh"},
    {ONE(sinh, 1e-310),             0, ERANGE, _MATH_UNDERFLOW,   UNDERFLOW, 14, "sinh"},
    {ONE(sinh, -1e-310),            0, ERANGE, _MATH_UNDERFLOW,   UNDERFLOW, 14, "sinh"},
    {ONE(cosh, -711),             INF, ERANGE, _MATH_OVERFLOW,    OVERFLOW,  15, "cosh"},
    {ONE(sqrt, -1),                 0, EDOM,   _MATH_DOMAIN,      INVALID,   18, "sqrt"},
    {ONE(sqrt, -1e-310),            0, EDOM,   _MATH_DOMAIN,      INVALID,   18, "sqrt"},
    {ONE(_erfc, 30),                0, ERANGE, _MATH_UNDERFLOW,   UNDERFLOW, 20, "erfc"},
    {ONE(_erfc, -200),              2, ERANGE, _MATH_UNDERFLOW,   UNDERFLOW, 20, "erfc"},
    {ONE(_erfc, INF),               0, 0,      _MATH_OTHER,       INVALID,   20, "erfc"},
    {ONE(_gamma, 0),              INF, ERANGE, _MATH_DOMAIN,      2005,      22, "gamma"},
    {ONE(_gamma, -0.0),          -NAN, EDOM,   _MATH_DOMAIN,      2005,      22, "gamma"},
    {ONE(_gamma, -1e-310),       -NAN, EDOM,   _MATH_DOMAIN,      2005,      22, "gamma"},
    {ONE(_gamma, 1e307),          INF, ERANGE, _MATH_OVERFLOW,    OVERFLOW,  22, "gamma"},
    {TWO(fmod, 1, 0),               0, EDOM,   _MATH_DOMAIN,      INVALID,   24, "fmod"},
    {TWO(fmod, INF, 2),             0, EDOM,   _MATH_DOMAIN,      INVALID,   24, "fmod"},
    {TWO(fmod, 1e-310, 0),          0, EDOM,   _MATH_DOMAIN,      INVALID,   24, "fmod"},
    {TWO(call_ldexp, -1, INT_MAX), -INF, ERANGE, _MATH_OVERFLOW,  OVERFLOW,  28, "ldexp"},
    {TWO(call_ldexp, 1, -1023),     0, ERANGE, _MATH_UNDERFLOW,   UNDERFLOW, 28, "ldexp"},
    {TWO(call_ldexp, 1, INT_MIN),   0, ERANGE, _MATH_UNDERFLOW,   UNDERFLOW, 28, "ldexp"},
    {TWO(call_ldexp, -1e-310, -9),  0, ERANGE, _MATH_UNDERFLOW,   UNDERFLOW, 28, "ldexp"},
    {TWO(_hypot, DBL_MAX, DBL_MAX), INF, ERANGE, _MATH_OVERFLOW,  OVERFLOW,  30, "hypot"},
    {TWO(_hypot, 0, 1e-310),        0, ERANGE, _MATH_UNDERFLOW,   UNDERFLOW, 30, "hypot"},
    {TWO(_hypot, -1e-310, 1e-310),  0, ERANGE, _MATH_UNDERFLOW,   UNDERFLOW, 30, "hypot"},
    {TWO(call_powi, INF, 0),      NAN, EDOM,   _MATH_DOMAIN,      2006,      31, "pow"},
    {TWO(call_powi, 0, -3),       INF, ERANGE, _MATH_OTHER,       DIVIDE,    31, "pow"},
    {TWO(call_powi, -0.0, -3),   -INF, ERANGE, _MATH_OTHER,       DIVIDE,    31, "pow"},
    {TWO(call_powi, -0.0, -2),    INF, ERANGE, _MATH_OTHER,       DIVIDE,    31, "pow"},
    {TWO(call_powi, -10, 309),   -INF, ERANGE, _MATH_OVERFLOW,    OVERFLOW,  31, "pow"},
    {TWO(call_powi, 1e-300, -99), INF, ERANGE, _MATH_UNDERFLOW,   UNDERFLOW, 31, "pow"},
    {ONE(_j0, -1e16),               0, ERANGE, _MATH_TOTAL_LOSS,  0,          0, "_j0"},
    {ONE(_j1, INF),                 0, ERANGE, _MATH_TOTAL_LOSS,  0,          0, "_j1"},
    {ONE(_y0, 0),                -INF, EDOM,   _MATH_DOMAIN,      0,          0, "_y0"},
    {ONE(_y0, 1e16),                0, ERANGE, _MATH_TOTAL_LOSS,  0,          0, "_y0"},
    {ONE(_y1, -1),               -INF, EDOM,   _MATH_DOMAIN,      0,          0, "_y1"},
    {ONE(_y1, 1e-308),           -INF, ERANGE, _MATH_UNDERFLOW,   0,          0, "_y1"},
    {ONE(_y1, 1e-310),           -INF, ERANGE, _MATH_UNDERFLOW,   0,          0, "_y1"},
    {TWO(call_jn, 2, 1e16),         0, ERANGE, _MATH_TOTAL_LOSS,  0,          0, "_jn"},
    {TWO(call_jn, 50, 0.1),         0, ERANGE, _MATH_UNDERFLOW,   0,          0, "_jn"},
    {TWO(call_jn, 1000, 100),       0, ERANGE, _MATH_UNDERFLOW,   0,          0, "_jn"},
    {TWO(call_jn, 2, -1e-310),      0, ERANGE, _MATH_UNDERFLOW,   0,          0, "_jn"},
    {TWO(call_yn, -2, -1),       -INF, EDOM,   _MATH_DOMAIN,      0,          0, "_yn"},
    {TWO(call_yn, 0, 1e16),         0, ERANGE, _MATH_TOTAL_LOSS,  0,          0, "_yn"},
    {TWO(call_yn, 2, 1e-160),    -INF, ERANGE, _MATH_OVERFLOW,    0,          0, "_yn"},
    {TWO(call_yn, 2, 1e-310),    -INF, ERANGE, _MATH_OVERFLOW,    0,          0, "_yn"},
    {TWO(call_yn, 600, 125),     -INF, ERANGE, _MATH_OVERFLOW,    0,          0, "_yn"},
    /* clang-format on */
};

/* The control word of the calls, which a scenario changes. */
static unsigned callers_word = CW_DEFAULT;
static jmp_buf recovery;

/* longjmp() turns a value of 0 into 1, so setjmp() returns nonzero after a trap whatever the
   subcode. */
static void jump_out(int number, int subcode) {
  (void)number;
  longjmp(recovery, subcode);
}

static int gives(const struct Case* test, double result, int error) {
  /* The arguments travel as integers, so the test itself does not load a subnormal or a NaN into
     the x87 under callers_word. */
  long long x = bits_of(&test->x), y = bits_of(&test->y);
  double actual;
  volatile int trap = setjmp(recovery);
  /* The unmasked word and the pending exception go first, since the report must not trap again;
     the check then fails and shows the subcode. */
  if (trap) return _fpreset(), CHECK_EQ(trap, 0);
  signal(SIGFPE, (_SignalHandler)(void*)jump_out); /* which holds for one signal */
  errno = seen.calls = 0;
  _control87(callers_word, ~0u);
  OfBits* volatile one = (OfBits*)(void*)test->one;
  double (*volatile two)(long long, long long) = (double (*)(long long, long long))(void*)test->two;
  actual = test->one ? one(x) : two(x, y);
  /* _control87() returns the word it replaces, which must still be the one set above. The single &
     lets all three checks report. */
  return CHECK_EQ(_control87(CW_DEFAULT, ~0u), callers_word) & CHECK(is_same(actual, result)) &
         CHECK_EQ(errno, error);
}

static int hook_saw(const struct Case* test) {
  /* With no call, `seen` would still hold an earlier case's record, so && stops here; the & after
     it lets each mismatch be reported. */
  return CHECK_EQ(seen.calls, 1) &&
         CHECK_EQ(seen.record.type, test->type) & CHECK_EQ(seen.kind, test->kind) &
             CHECK_EQ(seen.code, test->code) & CHECK_STR(seen.record.name, test->name) &
             CHECK(is_same(seen.record.first, test->x) && is_same(seen.record.second, test->y)) &
             CHECK(is_same(seen.record.retval, test->result));
}

static void blame(const struct Case* test) {
  say(test->text);
  say("\n");
}

static void run_without_a_hook(void) {
  for (const struct Case* test = cases; test < cases + COUNT_OF(cases); ++test)
    if (!gives(test, test->result, test->error)) blame(test);
}

static void run_with_a_hook(void) {
  _exception_dllinit(hook);
  /* Ends at 2, which hook() still takes as handling, so later tests set the flag themselves before
     they rely on it. */
  for (hook_handles = 0; hook_handles < 2; ++hook_handles)
    for (const struct Case* test = cases; test < cases + COUNT_OF(cases); ++test) {
      int right = hook_handles ? gives(test, HOOK_RESULT, 0) : gives(test, test->result, test->error);
      if (!(right & hook_saw(test) & CHECK_EQ(seen.control_word, callers_word))) blame(test);
    }
}

/* First, because a hook cannot be taken away again. */
TEST(without_a_hook) { run_without_a_hook(); }
TEST(with_a_hook) { run_with_a_hook(); }

/* Results that are subnormal doubles. Loading one is a denormal operand, which a caller may unmask too;
 * storing one is an underflow, which this caller leaves masked so that it can store them itself. */
static const struct Case tiny_results[] = {
    {ONE(sin, 1e-310)},  {ONE(tan, -1e-310)},  {ONE(asin, 1e-310)},    {ONE(atan, -1e-310)},
    {ONE(tanh, 1e-310)}, {ONE(_erf, -1e-310)}, {TWO(fmod, 1e-310, 1)}, {TWO(pow, -1e-310, 1)},
};

static void run_with_tiny_results(void) {
  unsigned word = callers_word;
  for (const struct Case* test = tiny_results; test < tiny_results + COUNT_OF(tiny_results); ++test) {
    /* Worked out under the default word, where nothing traps: the case then only asks for the same
       bits and no errno under the stricter one. */
    double expected = test->one ? test->one(test->x) : test->two(test->x, test->y);
    callers_word = (word & ~EM_DENORMAL) | EM_UNDERFLOW;
    if (!gives(test, expected, 0)) blame(test);
    callers_word = word;
  }
}

/* A caller may unmask the errors, as the library's own working word once did. A real x87 then traps wherever
 * it stores a subnormal number or loads a signaling NaN, and the library must not, on its error path either.
 */
SCENARIO(an_unmasked_caller) {
  static volatile double zero = 0;
  signal(SIGFPE, (_SignalHandler)(void*)jump_out);
  if (!setjmp(recovery)) {
    /* A trial division shows whether exceptions trap at all; the volatile operand keeps it from
       being worked out at build time. */
    _control87(0, EM_ZERODIVIDE);
    zero = 1 / zero;
    /* The x87 delivers a pending exception only at its next waiting instruction, so without this
       the trap could come later, outside the trial. */
    __asm__ volatile("fwait");
    skip("this x87 does not trap");
  }
  _fpreset();
  /* A set bit masks its exception, so only these two stay masked; nearly every rounded result is
     inexact and would trap. */
  callers_word = (CW_DEFAULT & ~MCW_EM) | EM_DENORMAL | EM_INEXACT;
  run_without_a_hook();
  _control87(callers_word, ~0u);
  /* A signaling NaN with payload 1. Quieting it sets the top bit of the fraction and keeps the
     payload, 0x7FF8000000000001, which is what the check below expects. */
  double quiet = j0_of_bits(0x7FF0000000000001);
  _control87(CW_DEFAULT, ~0u);
  CHECK(is_same(quiet, __builtin_nan("1")));
  run_with_a_hook();
  run_with_tiny_results();
}

TEST(outputs_are_stored_unless_the_hook_handles_the_error) {
  _exception_dllinit(hook);
  /* The 1s are marks: if the hook handles the error, neither output may be written. */
  hook_handles = exponent = whole = 1;
  CHECK(frexp(INF, &exponent) == HOOK_RESULT && exponent == 1 && seen.record.second == (int)&exponent);
  CHECK(modf(NAN, &whole) == HOOK_RESULT && whole == 1 && seen.record.type == _MATH_DOMAIN);
  hook_handles = errno = 0;
  CHECK(is_same(frexp(INF, &exponent), NAN) && exponent == 0 && errno == EDOM);
  CHECK(is_same(modf(-INF, &whole), NAN) && whole == -INF);
}

TEST(other_precisions_have_their_own_range_and_no_hook) {
  _exception_dllinit(hook);
  hook_handles = 1;
  seen.calls = 0;
  CHECK_FAILS(expf(100), INF, ERANGE);
  /* 2^-127 is just below the smallest normal float and counts as an underflow to 0, as 2^-1023
     does for ldexp() in the table. */
  CHECK_FAILS(ldexpf(1, -127), 0, ERANGE);
  CHECK_FAILS(logf(0), -INF, ERANGE);
  /* About 2e434, too large for a double but not for a long double, whose limit lies near e^11356. */
  CHECK_FAILS(expl(1000) < INF, 1, 0);
  CHECK_FAILS(expl(12000), INF, ERANGE);
  CHECK_FAILS(ldexpl(1, -16383), 0, ERANGE);
  CHECK_FAILS(powl(-2, 16385), -INF, ERANGE);
  CHECK_FAILS(__powif(-0.0f, -1), -INF, ERANGE);
  CHECK_FAILS(__powil(-0.0L, -3), -INF, ERANGE);
  /* The 7 guards the bytes behind the float: a store of eight bytes in place of four would
     overwrite it. */
  float whole_float[2] = {0, 7};
  CHECK(__builtin_isnan(modff(INF, whole_float)) && whole_float[0] == INF && whole_float[1] == 7);
  CHECK_EQ(seen.calls, 0);
}

TEST(a_signaling_nan_comes_back_quiet_and_before_a_quiet_one) {
  /* Passed as integers, which the x87 does not touch on the way. */
  double (*volatile of_bits)(long long, long long) = (double (*)(long long, long long))(void*)atan2;
  hook_handles = errno = 0;
  /* The signaling NaN wins though it comes second, and keeps its payload 2; of two signaling ones,
     in the next line, the first wins. */
  CHECK(is_same(of_bits(0x7FF8000000000001, 0x7FF0000000000002), __builtin_nan("2")) && errno == EDOM);
  CHECK(is_same(of_bits(0x7FF0000000000001, 0x7FF0000000000002), __builtin_nan("1")));
}

TEST(atan_reports_only_what_the_caller_has_unmasked) {
  CHECK_FAILS(atanl(LDBL_MIN / 4) > 0, 1, 0);
  /* The first call may have left the underflow flag set, and unmasking the exception would then
     make it pending. */
  _clear87();
  _control87(0, EM_UNDERFLOW);
  CHECK_FAILS(__builtin_isnan(atanl(LDBL_MIN / 4)), 1, ERT_MATH);
  _fpreset();
}

/* Y of a negative odd order is minus Y of the positive one, also where that is too large for a double: the
   hook is told the positive order's overflow, and what it gives is negated, as for the order -1. */
TEST(an_overflow_of_a_negative_order_has_the_sign_of_the_result) {
  /* Order -4 is even, so its Y is that of order 4 and stays at -INF, while -3 and -5 change the
     sign. */
  static const struct {
    int order;
    double x, result;
  } overflows[] = {{-3, 1e-300, INF}, {-5, 1e-70, INF}, {-4, 1e-300, -INF}, {3, 1e-300, -INF}};
  _exception_dllinit(hook);
  for (hook_handles = 0; hook_handles < 2; ++hook_handles)
    for (size_t i = 0; i < COUNT_OF(overflows); ++i) {
      int order = overflows[i].order, negated = overflows[i].result > 0;
      errno = 0;
      double result = _yn(order, overflows[i].x);
      /* For order -3 the hook's 42 comes back as -42, for -4 and 3 as it is. */
      CHECK(hook_handles ? result == (negated ? -HOOK_RESULT : HOOK_RESULT)
                         : result == overflows[i].result && errno == ERANGE);
      CHECK(seen.record.type == _MATH_OVERFLOW && seen.record.first == (order < 0 ? -order : order) &&
            seen.record.retval == -INF);
    }
  hook_handles = 0;
}

/* Declines the error by returning 0, but its retval still becomes the result: the test gets 5 and
   EDOM. It overrides whatever hook() put there. */
static int round_down_from_now(MathErrorRecord* record, int kind, int code) {
  hook(record, kind, code);
  _control87(RC_DOWN, MCW_RC);
  record->retval = 5;
  return 0;
}

TEST(the_hook_runs_under_the_callers_control_word_and_may_change_it) {
  _exception_dllinit(round_down_from_now);
  _control87(RC_UP, MCW_RC);
  CHECK_FAILS(log(-1), 5, EDOM);
  CHECK_EQ(seen.control_word, CW_DEFAULT | RC_UP);
  /* The hook's rounding mode has to outlast the call, so the library may not put back the word it
     found on entry. */
  CHECK_EQ(_control87(CW_DEFAULT, ~0u), CW_DEFAULT | RC_DOWN);
}
