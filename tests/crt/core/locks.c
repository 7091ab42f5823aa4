/*
 * Tests the semaphore _CrtSem through time-outs, mixed contention and releases that come close
 * together. All tests share one `lock`, which each creates anew. They also read its `count`, which
 * rises with a request and falls with a release: -2 means two free slots, 0 none, and 2 means two
 * waiters. The threads of a test meet through atomic counters.
 */
#include <process.h>
#include <qel/lock.h>
#include <qel/sys.h>

#include "check.h"

static _CrtSem lock;

TEST(a_request_that_times_out_gives_its_slot_back) {
  CHECK_EQ(_SemCreate(&lock, 2), 0);
  CHECK(lock.count == -2 && lock.private_flag && !lock.shared_flag);
  CHECK(_SemRequest(&lock, 0) == 0 && _SemRequest(&lock, 0) == 0);
  CHECK_FAILS(_SemRequest(&lock, 0), _SEM_TIMEOUT, 0);
  unsigned start = _SysGetTickCount();
  CHECK_EQ(_SemRequest(&lock, 30), _SEM_TIMEOUT);
  /* One millisecond of tolerance, as the wait may start in the middle of a tick. */
  CHECK(_SysGetTickCount() - start >= 29);
  /* A timed-out request that stayed counted would leave this above 0. */
  CHECK_EQ(lock.count, 0);

  CHECK_EQ(_SemClose(&lock), 0);
  CHECK_FAILS(_SemRequest(&lock, -1), _SEM_ERROR, ERT_HOSTERR);
  CHECK_EQ(_doserrno, HOST_ERROR_BAD_HANDLE);
  CHECK_FAILS(_SemClose(&lock), _SEM_ERROR, ERT_HOSTERR);
}

static int owners, inside;

static void contend(void* timeout) {
  for (int i = 0; i < 1500; ++i) {
    int result = _SemRequest(&lock, (long)timeout);
    /* Only a request with a limit may time out; one with -1 must get its slot. */
    if (result == _SEM_TIMEOUT && (long)timeout >= 0) continue;
    CHECK_EQ(result, 0);
    /* The sum includes this thread, so with one owner any value above 1 means that two hold the
       slot at once. */
    CHECK(__atomic_add_fetch(&inside, 1, __ATOMIC_SEQ_CST) <= owners);
    /* Every fourth round gives up the processor while holding the slot, and every 200th sleeps 1
       ms, so that others run into their time-outs. */
    if (i % 4 == 0) _SysSleep(i % 200 == 0);
    __atomic_sub_fetch(&inside, 1, __ATOMIC_SEQ_CST);
    _SemRelease(&lock);
  }
}

TEST(contention_with_mixed_timeouts_keeps_exclusion_and_wakes_everyone) {
  static const long timeouts[] = {-1, -1, -1, 0, 0, 0, 1, 1};
  for (owners = 1; owners <= 3; owners += 2) {
    int threads[COUNT_OF(timeouts)];
    _SemCreate(&lock, owners);
    for (size_t i = 0; i < COUNT_OF(threads); ++i)
      threads[i] = _beginthread(contend, NULL, 0, (void*)timeouts[i]);
    for (size_t i = 0; i < COUNT_OF(threads); ++i) CHECK_EQ(_SysWaitThread(threads[i]), 0);
    CHECK_EQ(lock.count, -owners);
    /* All slots can be taken again at once; the request after them must time out. */
    for (int i = 0; i < owners; ++i) CHECK_EQ(_SemRequest(&lock, 0), 0);
    CHECK_EQ(_SemRequest(&lock, 5), _SEM_TIMEOUT); /* no wake-up was left behind */
    _SemClose(&lock);
  }
}

static void take(void* unused) { (void)unused, _SemRequest(&lock, -1); }

TEST(two_releases_in_a_row_wake_two_waiters) {
  for (int round = 0; round < 30; ++round) {
    /* There are no slots at first, so both threads must wait; a count of 2 shows that both have
       asked. */
    _SemCreate(&lock, 0);
    int first = _beginthread(take, NULL, 0, NULL), second = _beginthread(take, NULL, 0, NULL);
    while (__atomic_load_n(&lock.count, __ATOMIC_SEQ_CST) < 2) _SysSleep(0);
    _SemRelease(&lock), _SemRelease(&lock);
    CHECK(!_SysWaitThread(first) && !_SysWaitThread(second));
    _SemClose(&lock);
  }
}

/* Rounds in which several threads release at the same moment to as many waiters, and no release follows
 * until every waiter has its slot. A lost wake-up leaves a waiter asleep, and its round unfinished. */
enum { kPatienceMs = 5000, kPairs = 4, kBurstRounds = 5000 };
/* Totals that run on through all rounds and are never reset: `queued` and `acquired` grow by
   kPairs a round, and `go` holds the number of the round that may release. */
static volatile unsigned queued, go, acquired;

static unsigned load(volatile unsigned* word) { return __atomic_load_n(word, __ATOMIC_SEQ_CST); }

static void wait_in_rounds(void* unused) {
  (void)unused;
  for (unsigned round = 1; round <= kBurstRounds; ++round) {
    while (load(&acquired) < (round - 1) * kPairs) _SysSleep(0);
    __atomic_add_fetch(&queued, 1, __ATOMIC_SEQ_CST);
    CHECK_EQ(_SemRequest(&lock, -1), 0);
    __atomic_add_fetch(&acquired, 1, __ATOMIC_SEQ_CST);
  }
}

static void release_in_rounds(void* unused) {
  (void)unused;
  /* The releasers spin without sleeping, so that their releases fall as close together as
     possible. */
  for (unsigned round = 1; round <= kBurstRounds; ++round) {
    while (load(&go) < round) continue;
    _SemRelease(&lock);
  }
}

TEST(releases_at_one_moment_wake_as_many_waiters) {
  int threads[2 * kPairs];
  _SemCreate(&lock, 0);
  for (int i = 0; i < kPairs; ++i) {
    threads[2 * i] = _beginthread(wait_in_rounds, NULL, 0, NULL);
    threads[2 * i + 1] = _beginthread(release_in_rounds, NULL, 0, NULL);
  }
  /* `queued` rises just before a waiter asks, so it alone does not show that the request was made;
     `count` at kPairs does. In round 3 the wait is for 12 queued and then 12 acquired. */
  for (unsigned round = 1; round <= kBurstRounds; ++round) {
    /* Every waiter has asked; the releasers then start together. */
    while (load(&queued) < round * kPairs || __atomic_load_n(&lock.count, __ATOMIC_SEQ_CST) < kPairs)
      continue;
    __atomic_store_n(&go, round, __ATOMIC_SEQ_CST);
    unsigned start = _SysGetTickCount();
    while (load(&acquired) < round * kPairs && _SysGetTickCount() - start < kPatienceMs) _SysSleep(0);
    if (!CHECK_EQ(acquired, round * kPairs)) return; /* the process ends the threads that are stuck */
  }
  for (size_t i = 0; i < COUNT_OF(threads); ++i) CHECK_EQ(_SysWaitThread(threads[i]), 0);
  CHECK_EQ(lock.count, 0);
  _SemClose(&lock);
}
