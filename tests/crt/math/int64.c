#include <float.h>
#include <limits.h>
#include <qel/compiler.h>
#include <setjmp.h>
#include <signal.h>

#include "check.h"

static long long random_operand(void) {
  unsigned long long bits = (unsigned long long)random_below(~0u) << 32 | random_below(~0u);
  return (long long)bits >> random_below(64);
}

TEST(arithmetic_agrees_with_the_compiler) {
  for (int i = 0; i < 20000; ++i) {
    long long a = random_operand(), b = random_operand();
    unsigned long long ua = a, ub = b;
    CHECK_EQ(__multi64(a, b), ua * ub);
    CHECK(__u64toflt(ua) == ua);
    if (b == 0) continue;
    CHECK_EQ(__divi64(a, b), a / b);
    CHECK_EQ(__modi64(a, b), a % b);
    CHECK_EQ(__divu64(ua, ub), ua / ub);
    CHECK_EQ(__modu64(ua, ub), ua % ub);
  }
}

static jmp_buf recovery;
static void recover(int signal, int subcode) { longjmp(recovery, signal == SIGFPE ? subcode : -1); }

#define CHECK_DIVIDE_FAULT(call)                    \
  do {                                              \
    signal(SIGFPE, (_SignalHandler)(void*)recover); \
    int subcode = setjmp(recovery);                 \
    if (!subcode) call;                             \
    CHECK_EQ(subcode, FPX_INTDIVIDE);               \
  } while (0)

TEST(division_by_zero_and_overflow) {
  CHECK_EQ(__divi64(1LL << 40, 0), LLONG_MIN);
  CHECK_EQ(__divi64(LLONG_MIN, -1), LLONG_MIN);
  CHECK_EQ(__modi64(LLONG_MIN, -1), 0);
  CHECK_EQ(_status87() & MCW_EM, 0);
  CHECK_DIVIDE_FAULT(__divi64(5, 0));
  CHECK_DIVIDE_FAULT(__modi64(-5, 0));
  CHECK_DIVIDE_FAULT(__divu64(1ULL << 40, 0));
  CHECK_DIVIDE_FAULT(__modu64(5, 0));
}

TEST(control_and_status_words) {
  _fpreset();
  CHECK_EQ(FLT_ROUNDS, 1);
  CHECK_EQ(_control87(RC_CHOP, MCW_RC), CW_DEFAULT);
  CHECK_EQ(_control87(0, 0), 0x0F7F);
  CHECK_EQ(FLT_ROUNDS, 0);
  volatile double zero = 0;
  zero /= zero;
  CHECK(_clear87() & EM_INVALID);
  CHECK(!(_clear87() & EM_INVALID));
  _fpninit();
  CHECK_EQ(_control87(0, 0), CW_DEFAULT);
}
