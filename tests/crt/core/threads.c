/*
 * Checks what belongs to a thread alone, what it gives back at its end, and how the process ends
 * while other threads are busy. Tests start threads, wait for them and compare heap use before and
 * after. Scenarios instead leave threads spinning, blocked or inside a heap walk, and then return,
 * exit or end the first thread. Volatile flags such as `ran`, `leaving` and `ended` carry the
 * progress from one thread to another.
 */
#include <float.h>
#include <io.h>
#include <malloc.h>
#include <process.h>
#include <qel/lock.h>
#include <qel/sys.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>

#include "check.h"

static unsigned id;
static volatile int ran;

static void look_around(void* argument) {
  CHECK_EQ(_threadid, id);
  // The starter has set errno, its thread store and its rounding mode; none of these may show
  // here.
  CHECK(argument == &id && errno == 0 && !*_threadstore());
  CHECK_EQ(_control87(0, 0), CW_DEFAULT);
  errno = EDOM;
  strerror(EDOM);
  signal(SIGUSR1, SIG_IGN);
  ran = 1;
}

TEST(a_thread_has_state_of_its_own_and_leaves_none_behind) {
  _HeapStats before, after;
  _ustats(_reg_heap, &before);
  *_threadstore() = &id;
  _control87(RC_UP, MCW_RC);
  errno = ERANGE;

  // The thread is created suspended, so `id` is written before look_around compares it with its
  // own number.
  int result = _beginthreadex(look_around, NULL, 4096, &id, 1, &id);
  CHECK_EQ(result, id);
  _SysSleep(20);
  CHECK(!ran);
  CHECK_EQ(HostResumeThread(id), 0);
  CHECK_EQ(_SysWaitThread(id), 0);

  // The thread set errno to EDOM and ignored SIGUSR1, yet the starter still has ERANGE and the
  // default action.
  CHECK(ran && errno == ERANGE && _threadid == 1 && signal(SIGUSR1, SIG_DFL) == SIG_DFL);
  _ustats(_reg_heap, &after);
  CHECK_EQ(after.used, before.used);
  CHECK_FAILS(_beginthread(look_around, NULL, 0xFFFF0000, NULL), -1, ERT_HOSTERR);
}

static void overflow(void* previous) {
  char frame[500];
  // Two live frames never share an address, so the recursion goes on until the stack is used up.
  // The statement after the call keeps the frame in use.
  if (previous != frame) overflow(frame);
  __asm__ volatile("" ::"r"(frame) : "memory");
}

static void do_nothing(void* unused) { (void)unused; }

/* A thread's stack fits where the second stack, on which it would report its overflow, does not. Started
 * without that one, it would have ended the process at its overflow without a report. */
TEST(a_thread_that_could_not_report_an_overflow_is_not_started) {
  enum { kRoomForAStackAlone = 224 << 10 };  // a stack of 4 KiB takes 196 with its guard, the second one 256
  _SysWaitThread(_beginthread(do_nothing, NULL, 4096, NULL));
  take_address_space(kRoomForAStackAlone);
  int thread = _beginthread(overflow, NULL, 4096, NULL);
  // Both error values are copied at once, because the calls that follow may change them.
  int error = errno, host_error = _doserrno;
  give_back_address_space();
  CHECK(thread == -1 && error == ERT_HOSTERR && host_error == HOST_ERROR_NO_MEMORY);
  CHECK(_SysWaitThread(_beginthread(do_nothing, NULL, 4096, NULL)) == 0);
}

/* The record that hands the thread its function comes from the run-time heap. */
TEST(a_thread_that_the_heap_has_no_room_for_is_not_started) {
  fill_the_heap();
  int thread = _beginthread(do_nothing, NULL, 4096, NULL);
  int error = errno, host_error = _doserrno;
  empty_the_heap();
  CHECK(thread == -1 && error == ERT_HOSTERR && host_error == HOST_ERROR_NO_MEMORY);
  CHECK(_SysWaitThread(_beginthread(do_nothing, NULL, 4096, NULL)) == 0);
}

static void note_signal(int number) { ran = number; }

static void fault_among_threads(void* unused) {
  unsigned own = _threadid;
  _SysWaitThread(_beginthread(do_nothing, NULL, 0, unused));
  signal(SIGFPE, note_signal);
  // Adding one to the largest int sets the overflow flag, on which `into` traps; the run-time
  // turns this into SIGFPE.
  __asm__ volatile("movl $0x7FFFFFFF, %%eax; incl %%eax; into" ::: "eax", "memory");
  CHECK(ran == SIGFPE && _threadid == own);
}

TEST(a_thread_is_still_itself_after_a_signal) {
  _SysWaitThread(_beginthread(fault_among_threads, NULL, 0, NULL));
  fault_among_threads(NULL);
}

static volatile int ended;

static int end_the_thread(const void* address, size_t size, int entry, int status, const char* file,
                          size_t line) {
  (void)address, (void)size, (void)entry, (void)status, (void)file, (void)line;
  // This does not return, so the walk is never finished by its caller.
  _endthread();
  return 0;
}

static void end_inside_a_walk(void* unused) { (void)unused, strerror(EDOM), _heap_walk(end_the_thread); }
static void note_the_end(void* thread) { _SysWaitThread((unsigned)thread), ended = 1; }

/* The walk holds the heap into which the thread's record and its buffers go back. */
TEST(a_thread_ends_inside_a_heap_walk) {
  _HeapStats before, after;
  _ustats(_reg_heap, &before);
  _beginthread(note_the_end, NULL, 0, (void*)_beginthread(end_inside_a_walk, NULL, 0, NULL));
  // The wait is limited to about five seconds, so a thread stuck at its end fails the check
  // instead of hanging the test.
  for (int waited = 0; !ended && waited < 5000; waited += 10) _SysSleep(10);
  if (!CHECK(ended)) return;
  _ustats(_reg_heap, &after);
  CHECK_EQ(after.used, before.used);
}

static void allocate(void* through_malloc) {
  // A null argument picks the regular heap by name, any other goes through malloc; the scenario
  // below starts two threads of each kind.
  for (;;) free(through_malloc ? malloc(100) : _umalloc(_reg_heap, 100));
}

static void spin(void* unused) {
  for ((void)unused;;) ran = 1;
}

static void doze(void* unused) { (void)unused, _SysSleep(1000000); }
static void wait_for(void* lock) { _SemRequest(lock, -1); }
// Nothing is written to the pipe, so the read stays blocked. Its one byte would go into the
// parameter itself.
static void read_from(void* handle) { _read((int)handle, &handle, 1); }

static void breed(void* unused) {
  for (;;) _beginthread(doze, NULL, 0, unused), _SysSleep(1);
}

static int stay(const void* address, size_t size, int entry, int status, const char* file, size_t line) {
  (void)address, (void)size, (void)entry, (void)status, (void)file, (void)line;
  // Set from within the walk, so whoever sees `ran` knows that the heap is held, and it stays held
  // through the sleep.
  ran = 1;
  return _SysSleep(1000000);
}

static void hold_the_heap(void* unused) { (void)unused, _heap_walk(stay); }

SCENARIO(end_among_busy_threads) {
  static _CrtSem never;
  int pipe[2];
  make_pipe(pipe);
  _SemCreate(&never, 0);
  for (int i = 0; i < 4; ++i) _beginthread(allocate, NULL, 0, (void*)(i % 2));
  _beginthread(spin, NULL, 0, NULL);
  _beginthread(breed, NULL, 0, NULL);
  _beginthread(wait_for, NULL, 0, &never);
  _beginthread(read_from, NULL, 0, (void*)pipe[0]);
  // This one is created suspended and never resumed, so the end also meets a thread that has not
  // run.
  _beginthreadex(spin, NULL, 0, NULL, 1, NULL);
  _SysSleep(50);
}

SCENARIO(end_while_the_heap_is_held) {
  _beginthread(hold_the_heap, NULL, 0, NULL);
  while (!ran) _SysSleep(1);
}

static void leave(void* code) { exit((int)code); }

static volatile int leaving;

/* Has no record: nothing that it does touches errno. */
static void leave_once_the_heap_is_held(void* code) {
  // Tells the first thread that this one is running. Only then may the heap be held, since
  // starting a thread takes memory from it.
  leaving = 1;
  while (!ran) _SysSleep(1);
  exit((int)code);
}

/* The end stops the thread in the heap, whose lock then cannot be had, yet the flush needs a record. */
SCENARIO(exit_from_a_fresh_thread_while_the_heap_is_held) {
  printf("written at the end\n");
  _beginthread(leave_once_the_heap_is_held, NULL, 0, (void*)6);
  while (!leaving) _SysSleep(1);
  _beginthread(hold_the_heap, NULL, 0, NULL);
  // The first thread sleeps far longer than the scenario needs, so the exit with status 6 comes
  // from the other thread.
  _SysSleep(1000000);
}

SCENARIO(exit_from_another_thread) {
  _beginthread(leave, NULL, 0, (void*)5);
  allocate(&id);
}

static void outlive(void* unused) { (void)unused, _SysWaitThread(1), say("still here\n"); }

SCENARIO(the_first_thread_ends_early) {
  _beginthread(outlive, NULL, 0, NULL);
  // Only the first thread ends here; the process has to live on until the other has seen that and
  // written its line.
  _endthread();
}
