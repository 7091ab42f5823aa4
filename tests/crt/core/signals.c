/*
 * Tests signal handlers, jumps out of them and exception handlers, using real faults, signals sent
 * through Linux and exceptions raised by software. The handlers note and note_and_jump leave what
 * they saw in shared volatile variables, and `recovery` is where most jumps land. A call of a
 * handler sets its signal back to SIG_DFL, so loops install it again each time. To be inside a
 * guarded call, tests make a small heap the default and act from the function that malloc calls
 * for more memory. The scenarios are mostly ways for a process to end.
 */
#include <float.h>
#include <limits.h>
#include <malloc.h>
#include <process.h>
#include <qel/runtime.h>
#include <qel/sys.h>
#include <setjmp.h>
#include <signal.h>
#include <string.h>

#include "check.h"

// The handlers here take a subcode and a context as well, which the type of a plain one-argument
// handler does not allow; the cast goes through void* for that.
#define HANDLER(function) ((_SignalHandler)(void*)(function))

static jmp_buf recovery;
static volatile int calls, seen_signal, seen_subcode;
static HostContext* volatile seen_context;

static void note(int number, int subcode, HostContext* context) {
  ++calls, seen_signal = number, seen_subcode = subcode, seen_context = context;
}

static void note_and_jump(int number, int subcode, HostContext* context) {
  note(number, subcode, context);
  // longjmp turns the value 0 into 1, so setjmp still tells the jump from its first return.
  longjmp(recovery, 0);
}

TEST(raise_calls_a_handler_once) {
  CHECK_FAILS(signal(0, SIG_IGN), SIG_ERR, EINVAL);
  CHECK_FAILS(signal(11, SIG_IGN), SIG_ERR, EINVAL);
  CHECK(raise(-1) == -1 && raise(SIGUSR2) == 0);
  CHECK(signal(SIGFPE, HANDLER(note)) == SIG_DFL);
  CHECK_EQ(raise(SIGFPE), 0);
  // A raised signal has no fault behind it, hence the explicit subcode and the null context.
  CHECK(calls == 1 && seen_subcode == FPX_EXPLICIT && !seen_context);
  // SIG_DFL comes back here because the call of the handler reset the slot. SIG_IGN, in the next
  // line, survives a raise.
  CHECK(signal(SIGFPE, SIG_IGN) == SIG_DFL);
  CHECK(raise(SIGFPE) == 0 && signal(SIGFPE, SIG_DFL) == SIG_IGN);
}

static volatile int user_signals;
static void count(int number) { (void)number, ++user_signals; }

/* A thread's handlers of its own signals go in a table that it gets at its first signal call. */
static void set_a_handler_in_a_full_heap(void* unused) {
  (void)unused, errno = 0;  // the thread's record
  fill_the_heap();
  _SignalHandler previous = signal(SIGUSR1, count);
  // errno is saved and the checks wait until the heap is usable again, as emptying it or reporting
  // could change errno or need memory.
  int error = errno;
  empty_the_heap();
  CHECK(previous == SIG_ERR && error == ENOMEM);
  CHECK(signal(SIGUSR1, count) == SIG_DFL && raise(SIGUSR1) == 0 && user_signals == 1);
}

TEST(a_thread_without_room_for_its_handlers_is_told) {
  _SysWaitThread(_beginthread(set_a_handler_in_a_full_heap, NULL, 0, NULL));
}

// With size 0 the helper returns the first protected byte, so this write faults. In overrun the
// one usable byte is at index 0, and index 1 is the protected one.
static void touch_nothing(void) { *(volatile char*)before_protected_page(0) = 1; }
static void undefined(void) { __asm__ volatile("ud2"); }
static void overrun(void) { ((volatile char*)before_protected_page(1))[1] = 0; }
static void privileged(void) { __asm__ volatile("hlt"); }
static void bad_lock(void) { __asm__ volatile(".byte 0xF0, 0x01, 0xC0" ::: "eax"); }
static void divide(void) { __asm__ volatile("xorl %%ecx, %%ecx; divl %%ecx" ::: "eax", "ecx", "edx"); }
// Adding one to the largest int sets the overflow flag, on which `into` traps.
static void overflow(void) { __asm__ volatile("movl $0x7FFFFFFF, %%eax; incl %%eax; into" ::: "eax"); }

static void out_of_bounds(void) {
  static const int bounds[2] = {0, 9};
  // 10 lies just outside the inclusive bounds 0 to 9.
  __asm__ volatile("bound %0, %1" ::"r"(10), "m"(bounds));
}

TEST(a_handler_can_jump_out_of_each_fault) {
  static const struct {
    void (*cause)(void);
    int signal, subcode;
  } faults[] = {{touch_nothing, SIGSEGV, 0},
                {undefined, SIGILL, 0},
                {privileged, SIGILL, 0},
                {bad_lock, SIGILL, 0},
                {divide, SIGFPE, FPX_INTDIVIDE},
                {overflow, SIGFPE, FPX_INTOVERFLOW},
                {out_of_bounds, SIGFPE, FPX_BOUNDS},
                {overrun, SIGSEGV, 0}};
  HostExceptionRegistration* chain = _SysGetEHChainPointer();
  // Rounding is down when setjmp saves the state and up when the fault comes, so finding it down
  // afterwards shows that the jump restored the control word. The chain of exception handlers must
  // be back where it was too.
  _control87(RC_DOWN, MCW_RC);
  for (volatile size_t i = 0; i < COUNT_OF(faults); ++i) {
    signal(faults[i].signal, HANDLER(note_and_jump));
    seen_signal = 0;
    int value = setjmp(recovery);
    if (!value) _control87(RC_UP, MCW_RC), faults[i].cause();
    CHECK(value == 1 && seen_context && _SysGetEHChainPointer() == chain);
    CHECK_EQ(seen_signal, faults[i].signal);
    CHECK_EQ(seen_subcode, faults[i].subcode);
    CHECK_EQ(_control87(0, 0) & MCW_RC, RC_DOWN);
  }
  _fpreset();
}

/* More than the stack on which a fault reaches the library. */
static void spend_and_jump(void) {
  enum { kPage = 4096 };
  volatile char room[512 * 1024];
  // Pages are touched from the high end down, one after another, because a stack grows through its
  // guard page and must not skip it.
  for (size_t i = sizeof room; i > 0; i -= kPage) room[i - 1] = 1;
  longjmp(recovery, 1);
}

TEST(a_fault_handler_has_the_room_of_its_threads_stack) {
  // The second round shows that the jump out of the first handler left the room usable again.
  for (volatile int round = 0; round < 2; ++round) {
    volatile int jumped = 0;
    signal(SIGSEGV, HANDLER(spend_and_jump));
    if (setjmp(recovery))
      jumped = 1;
    else
      touch_nothing();
    CHECK(jumped);
  }
}

static void step_over(int number, int subcode, HostContext* context) {
  (void)number, (void)subcode;
  // The `ud2` instruction is two bytes long, so the program resumes after it, with eax raised from
  // 41 to 42.
  context->eip += 2;
  context->eax += 1;
}

TEST(a_handler_can_edit_the_context) {
  int value = 41;
  signal(SIGILL, HANDLER(step_over));
  __asm__ volatile("ud2" : "+a"(value));
  CHECK_EQ(value, 42);
}

static void round_down_from_here(int number, int subcode, HostContext* context) {
  note(number, subcode, context);
  context->fpu.control = (context->fpu.control & ~MCW_RC) | RC_DOWN;
}

/* The signal comes as the call to Linux returns, while the x87 holds two numbers, a word and a flag. */
TEST(a_handler_gives_the_x87_back_with_its_edits) {
  enum { kGetPid = 20, kKill = 37 };
  static const double first = 1.5, second = 2.5;
  volatile double zero = 0, infinity;
  double top, next;
  unsigned short control, status;
  long call = kKill, process = linux_call(kGetPid, 0, 0, 0);
  signal(SIGINT, HANDLER(round_down_from_here));
  calls = 0;
  _control87(PC_53 | RC_UP, MCW_PC | MCW_RC);
  // The exception is masked, so the division gives infinity and leaves the zero-divide flag set in
  // the status word.
  infinity = 1 / zero;
  // After the two loads 2.5 is on top of 1.5. The process sends itself the signal within this one
  // block, so both numbers are on the x87 when the handler runs. The words are stored before the
  // numbers are popped.
  __asm__ volatile("fldl %5; fldl %6; int $0x80; fnstcw %2; fnstsw %3; fstpl %0; fstpl %1"
                   : "=m"(top), "=m"(next), "=m"(control), "=m"(status), "+a"(call)
                   : "m"(first), "m"(second), "b"(process), "c"(LINUX_CTRL_C)
                   : "memory");
  _fpreset();
  CHECK(calls == 1 && seen_context && infinity > 0);
  CHECK(top == second && next == first);
  // The precision is the one set before the signal, while the rounding is the handler's edit:
  // down, where it had been up.
  CHECK_EQ(control, (CW_DEFAULT & ~(MCW_PC | MCW_RC)) | PC_53 | RC_DOWN);
  CHECK_EQ(status & MCW_EM, EM_ZERODIVIDE);
}

SCENARIO(floating_point_traps) {
  volatile double one = 1, three = 3, zero = 0;
  signal(SIGFPE, HANDLER(note_and_jump));
  if (!setjmp(recovery)) {
    // A cleared mask bit lets the exception trap.
    _control87(0, EM_ZERODIVIDE);
    zero = one / zero;
    // The x87 reports an unmasked exception only at the next waiting instruction. If the program
    // gets past this one, nothing trapped.
    __asm__ volatile("fwait");
    skip("this x87 does not trap");
  }
  CHECK_EQ(seen_subcode, FPX_ZERODIVIDE);

  signal(SIGFPE, HANDLER(note));
  _control87(0, EM_INEXACT);
  // This time the handler returns. The default control word is loaded before the store, which
  // masks the exception again, and the quotient must have survived. The count of 2 includes the
  // earlier jump.
  __asm__ volatile("fldl %1; fdivl %2; fwait; fldcw %3; fstpl %0"
                   : "=m"(zero)
                   : "m"(one), "m"(three), "m"((short){CW_DEFAULT}));
  CHECK(calls == 2 && seen_subcode == FPX_INEXACT && zero > 0.33);
}

TEST(keyboard_and_kill_signals_keep_arriving_after_a_jump) {
  static const int kinds[][2] = {{LINUX_CTRL_C, SIGINT}, {LINUX_CTRL_BREAK, SIGBREAK}, {LINUX_KILL, SIGTERM}};
  // Each kind comes twice in a row, i / 2 being 0, 0, 1, 1, 2, 2. The second shows that jumping
  // out of the first handler did not leave the signal blocked.
  for (volatile size_t i = 0; i < 2 * COUNT_OF(kinds); ++i) {
    signal(kinds[i / 2][1], HANDLER(note_and_jump));
    seen_signal = 0;
    // The jump cuts the sleep short; the full time passes only when no signal comes.
    if (!setjmp(recovery)) send_linux_signal(kinds[i / 2][0]), _SysSleep(2000);
    CHECK_EQ(seen_signal, kinds[i / 2][1]);
  }
}

static void* get_more_under_fire(_Heap heap, size_t* size, int* clean) {
  (void)heap, (void)clean;
  send_linux_signal(LINUX_KILL);
  send_linux_signal(LINUX_CTRL_C);
  _SysSleep(20);
  // The signals have had time to arrive, but malloc is still at work on the heap, so no handler
  // may have run.
  CHECK_EQ(calls, 0);
  return before_protected_page(*size);
}

TEST(signals_inside_a_guarded_call_arrive_after_it) {
  // The heap starts with just 256 bytes, so that malloc has to call get_more_under_fire.
  _Heap heap = _ucreate(before_protected_page(256), 256, 0, _HEAP_REGULAR, get_more_under_fire, NULL);
  signal(SIGINT, HANDLER(note)), signal(SIGTERM, HANDLER(note));
  calls = 0;
  _udefault(heap);
  void* block = malloc(64);
  _udefault(_reg_heap);
  // Two signals were held back, but one handler call is expected, for the later of them.
  CHECK(calls == 1 && seen_signal == SIGINT);
  CHECK(_mheap(block) == heap && _msize(block) == 64);
}

/* A guarded call that a jump leaves never returns: what it held back arrives as the jump leaves it, or, where
 * the jump lands inside an older guarded call, as that one returns. */
static jmp_buf* landing;
static volatile int calls_in_outer_call;

static void* signal_and_jump(_Heap heap, size_t* size, int* clean) {
  (void)heap, (void)size, (void)clean;
  send_linux_signal(LINUX_KILL);
  _SysSleep(20);
  CHECK_EQ(calls, 0);
  longjmp(*landing, 1);
}

// Runs inside the outer malloc and starts a second one, which signal_and_jump leaves by jumping to
// `inner`. The outer call is still under way after that, so the signal must stay held back:
// `calls` is recorded here as 0 and becomes 1 only when the outer malloc returns. The outer heap
// is made the default again before that.
static void* jump_out_of_a_nested_call(_Heap heap, size_t* size, int* clean) {
  static jmp_buf inner;
  _Heap jumping = _ucreate(before_protected_page(256), 256, 0, _HEAP_REGULAR, signal_and_jump, NULL);
  (void)clean, landing = &inner;
  _udefault(jumping);
  if (!setjmp(inner)) malloc(1 << 16);
  _udefault(heap);
  calls_in_outer_call = calls;
  return before_protected_page(*size);
}

TEST(a_signal_held_back_by_a_call_that_a_jump_leaves_arrives_once) {
  // One handler returns and the other jumps to `recovery` itself, while the first jump there is
  // still being made.
  static void (*const handlers[])(int, int, HostContext*) = {note, note_and_jump};
  for (volatile size_t i = 0; i < COUNT_OF(handlers); ++i) {
    _Heap jumping = _ucreate(before_protected_page(256), 256, 0, _HEAP_REGULAR, signal_and_jump, NULL);
    signal(SIGTERM, HANDLER(handlers[i]));
    calls = 0, landing = &recovery;
    _udefault(jumping);
    if (!setjmp(recovery)) malloc(1 << 16);
    _udefault(_reg_heap);
    CHECK(calls == 1 && seen_signal == SIGTERM);
  }

  _Heap outer = _ucreate(before_protected_page(256), 256, 0, _HEAP_REGULAR, jump_out_of_a_nested_call, NULL);
  signal(SIGTERM, HANDLER(note));
  calls = 0;
  _udefault(outer);
  void* block = malloc(64);
  _udefault(_reg_heap);
  CHECK(calls_in_outer_call == 0 && calls == 1 && _mheap(block) == outer);

  signal(SIGTERM, HANDLER(note));
  // An ordinary guarded call followed by a signal outside it: the count goes from 1 to 2 only if
  // no guard was left on and nothing was delivered twice.
  free(malloc(24));
  send_linux_signal(LINUX_KILL);
  _SysSleep(20);
  CHECK_EQ(calls, 2);
}

// Installs itself again, as its call has reset the slot.
static void rearm(int number) { ++calls, signal(number, rearm); }

// Sends the next signal only after the last was counted. If one were lost, this loop and the test
// would not end.
static void pester(void* done) {
  for (int i = 0; i < 300; ++i) {
    int before = calls;
    send_linux_signal(LINUX_CTRL_C);
    while (calls == before) _SysSleep(0);
  }
  *(volatile int*)done = 1;
}

TEST(no_signal_is_lost_in_a_stream_of_guarded_calls) {
  static volatile int done;
  signal(SIGINT, rearm);
  _beginthread(pester, NULL, 0, (void*)&done);
  while (!done) {
    void* block = malloc(24);
    CHECK_EQ(_msize(block), 24);
    free(block);
  }
}

/* Each call of a process-wide handler takes the slot back to SIG_DFL. Another thread that meanwhile installs
 * one must keep it: a reset that wiped it out would let the next signal end the process. Each installation is
 * either called once, given back by a later signal call, or left in the slot at the end. */
static volatile int installed[2], handled[2], given_back[3], installing;
static void handle_first(int number) { (void)number, ++handled[0]; }
static void handle_second(int number) { (void)number, ++handled[1]; }
static const _SignalHandler alternate[2] = {handle_first, handle_second};

// Index 2 stands for whatever is neither of the two handlers, such as SIG_DFL or SIG_IGN.
static int handler_index(_SignalHandler handler) {
  return handler == alternate[0] ? 0 : handler == alternate[1] ? 1 : 2;
}

static void install_alternately(void* unused) {
  (void)unused;
  for (int i = 0; installing; ++i) {
    // What signal returns was in the slot until now and will not be called from it any more, so it
    // counts as given back.
    __atomic_add_fetch(&given_back[handler_index(signal(SIGINT, alternate[i & 1]))], 1, __ATOMIC_SEQ_CST);
    __atomic_add_fetch(&installed[i & 1], 1, __ATOMIC_SEQ_CST);
  }
}

static int installations(void) { return installed[0] + installed[1]; }

TEST(a_handler_that_another_thread_installs_meanwhile_is_kept) {
  signal(SIGINT, SIG_IGN);
  installing = 1;
  int thread = _beginthread(install_alternately, NULL, 0, NULL);
  for (int i = 0; i < 1000000; ++i) {
    // An installation is counted after signal returns, so the next one counted may have been made
    // before the last raise. Waiting for two guarantees one made wholly after it, and the raise
    // finds a handler.
    int before = installations();
    while (installations() < before + 2) continue;  // the second one began after the last call
    raise(SIGINT);
  }
  installing = 0;
  _SysWaitThread(thread);
  // Read after the thread has ended, so this is the handler that remained. The sums then balance:
  // 5 installed may be 3 handled, 1 given back and 1 left.
  int left = handler_index(signal(SIGINT, SIG_DFL));
  for (int k = 0; k < 2; ++k) CHECK_EQ(installed[k], handled[k] + given_back[k] + (left == k));
}

enum { kOwnException = 0x12345 };

// Takes its own exception once and removes itself while the list is being walked. It lets others
// pass, and notes an unwinding call as -1 in seen_signal.
static int take_own(HostExceptionReport* report, HostExceptionRegistration* record, HostContext* context,
                    void* dispatcher) {
  (void)record, (void)context, (void)dispatcher;
  if (report->flags & HOST_REPORT_UNWINDING) seen_signal = -1;
  if (report->number != kOwnException) return HOST_CONTINUE_SEARCH;
  ++calls;
  _eh_del(take_own); /* from under the walk */
  return HOST_CONTINUE_EXECUTION;
}

TEST(added_handlers_see_software_exceptions) {
  HostExceptionReport report = {kOwnException};
  calls = 0;
  CHECK_EQ(_eh_add(take_own), 0);
  HostRaiseException(&report);
  HostRaiseException(&report); /* nobody takes it, so it returns */
  CHECK_EQ(calls, 1);
  // The handler has already removed itself, so there is nothing left to delete and the result is
  // 1.
  CHECK_EQ(_eh_del(take_own), 1);
}

/* The list outlives the heap that was the default when the handler was added. */
TEST(an_added_handler_outlives_the_default_heap) {
  static _Alignas(16) char memory[16384];
  HostExceptionReport report = {kOwnException};
  calls = 0;
  _Heap own = _ucreate(memory, sizeof memory, 1, _HEAP_REGULAR, NULL, NULL), usual = _udefault(own);
  CHECK_EQ(_eh_add(take_own), 0);
  _udefault(usual);
  CHECK_EQ(_udestroy(own, 1), 0);
  // The old heap's memory is wiped, so a list entry kept in it would be lost before the exception
  // is raised.
  memset(memory, 0, sizeof memory);
  HostRaiseException(&report);
  CHECK_EQ(calls, 1);
}

TEST(longjmp_unwinds_newer_handlers) {
  static HostExceptionRegistration record = {NULL, take_own};
  // The record is added after setjmp, so the jump must call it for unwinding and take it off the
  // chain.
  if (!setjmp(recovery)) HostSetExceptionHandler(&record), longjmp(recovery, 5);
  CHECK(seen_signal == -1 && _SysGetEHChainPointer() != &record);
}

SCENARIO(stale_longjmp) {
  HostExceptionRegistration record = {NULL, take_own};
  HostSetExceptionHandler(&record);
  // setjmp saves a chain that begins with `record`, which is gone from the chain by the time of
  // the jump.
  setjmp(recovery);
  HostUnsetExceptionHandler(&record);
  longjmp(recovery, 1);
}

SCENARIO(unhandled_fault) {
  HostExceptionRegistration second = {NULL, _Exception};
  HostSetExceptionHandler(&second);
  void* nothing = before_protected_page(0);
  // Leaves -1 on the x87 and a known value in ebx, so that the state at the fault is fixed.
  __asm__ volatile("fld1; fchs; movl $0, (%0)" ::"r"(nothing), "b"(0xABCD1234));
}

SCENARIO(fault_in_a_handler) { signal(SIGILL, HANDLER(divide)), undefined(); }
// The faulting write runs again after the handler returns, this time with SIG_DFL in the slot.
SCENARIO(handler_returns_to_its_fault) { signal(SIGSEGV, HANDLER(note)), touch_nothing(); }

/* An overflow trap lets the program go on; a fault would come back for ever. */
SCENARIO(ignored_faults) {
  signal(SIGFPE, SIG_IGN), signal(SIGSEGV, SIG_IGN);
  __asm__ volatile("movl $0x7FFFFFFF, %%eax; addl %%eax, %%eax; into" ::: "eax", "cc");
  say("past the overflow\n");
  touch_nothing();
}

SCENARIO(raised_fault) {
  HostExceptionReport report = {HOST_EXC_BAD_STACK};
  HostRaiseException(&report);
}

// Passing on the address of each frame and using it after the inner call keeps the compiler from
// turning the recursion into a loop, so each level takes at least 500 bytes of stack.
static void recurse(void* previous) {
  char frame[500];
  if (previous != frame) recurse(frame);
  __asm__ volatile("" ::"r"(frame) : "memory");
}

SCENARIO(stack_overflow) { recurse(NULL); }
SCENARIO(stack_overflow_in_a_thread) { _SysWaitThread(_beginthread(recurse, NULL, 0, NULL)); }

/* Under no limit the stack grows until it meets other memory: a page 16 MiB below it, not gigabytes. Under a
 * large limit the emulator maps the whole stack, and the page finds no room. */
SCENARIO(stack_overflow_onto_other_memory) {
  enum { kOldMmap = 90, kRead = 1, kPrivateAnonymous = 0x22, kFixedNoReplace = 0x100000, kPage = 4096 };
  char here;
  // The mask rounds the address down to a page boundary. The mapping flag makes Linux refuse a
  // range already in use rather than replace it.
  long arguments[6] = {((long)&here - (16L << 20)) & -kPage, kPage, kRead,
                       kPrivateAnonymous | kFixedNoReplace,  -1,    0};
  linux_call(kOldMmap, (long)arguments, 0, 0);
  recurse(NULL);
}
// As a handler, recurse gets the signal number as `previous`, which it only compares and does not
// follow.
SCENARIO(stack_overflow_in_a_fault_handler) { signal(SIGSEGV, HANDLER(recurse)), touch_nothing(); }

/* Each jump leaves a fault stack as whole as it was before the fault. */
SCENARIO(stack_overflow_after_jumps_out_of_fault_handlers) {
  // If each jump left some of the fault stack in use, 200 of them would add up before the overflow
  // needs it.
  for (volatile int i = 0; i < 200; ++i)
    if (!setjmp(recovery)) signal(SIGSEGV, HANDLER(note_and_jump)), touch_nothing();
  recurse(NULL);
}
SCENARIO(null_pointer_write) { *(volatile int*)NULL = 1; }
SCENARIO(ctrl_c) { send_linux_signal(LINUX_CTRL_C), _SysSleep(2000); }
SCENARIO(raise_segv) { raise(SIGSEGV); }
SCENARIO(abort_with_a_handler) { signal(SIGABRT, HANDLER(note)), abort(); }
