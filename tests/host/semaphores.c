#include <process.h>
#include <qel/sys.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "check.h"

/* Longer than any wait here should take: a wait that runs out has missed a post. */
enum { kPatienceMs = 5000 };

static unsigned load(const volatile unsigned* word) { return __atomic_load_n(word, __ATOMIC_SEQ_CST); }

/* From a few nanoseconds to well past the time that a waiter spins before it sleeps. */
static void dawdle(unsigned steps) {
  for (volatile unsigned step = 0; step < steps; ++step) continue;
}

TEST(an_event_lets_waiters_pass_from_post_to_reset) {
  HostEventSem event, posted;
  CHECK_EQ(HostCreateEventSem(&event, 0, 0), 0);
  CHECK_EQ(HostWaitEventSem(event, 0), HOST_ERROR_TIMEOUT);
  unsigned start = _SysGetTickCount();
  CHECK_EQ(HostWaitEventSem(event, 30), HOST_ERROR_TIMEOUT);
  CHECK(_SysGetTickCount() - start >= 29);

  CHECK(!HostPostEventSem(event) && !HostPostEventSem(event));
  CHECK(!HostWaitEventSem(event, 0) && !HostWaitEventSem(event, -1));
  CHECK(!HostResetEventSem(event) && !HostResetEventSem(event));
  CHECK_EQ(HostWaitEventSem(event, 0), HOST_ERROR_TIMEOUT);

  CHECK_EQ(HostCreateEventSem(&posted, 0, 1), 0);
  CHECK(posted != event && !HostWaitEventSem(posted, 0));

  /* An event lives until the last of its users closes it. */
  CHECK(!HostOpenEventSem(event) && !HostCloseEventSem(event) && !HostPostEventSem(event));
  CHECK(!HostCloseEventSem(event) && !HostCloseEventSem(posted));
  CHECK_EQ(HostPostEventSem(event), HOST_ERROR_BAD_HANDLE);
  CHECK_EQ(HostWaitEventSem(event, 0), HOST_ERROR_BAD_HANDLE);
  CHECK_EQ(HostCloseEventSem(event), HOST_ERROR_BAD_HANDLE);
}

/* Rounds of one post to several waiters. Each round a waiter either finds the post as it spins or is asleep
 * by then, and some posts land just as it gives up spinning. */
enum { kWaiters = 4, kRounds = 3000 };
static HostEventSem go;
static volatile unsigned round_number, ready, missed;

static void await_rounds(void* unused) {
  (void)unused;
  for (unsigned round = 1; round <= kRounds; ++round) {
    __atomic_add_fetch(&ready, 1, __ATOMIC_SEQ_CST);
    while (load(&round_number) < round) {
      HostError error = HostWaitEventSem(go, kPatienceMs);
      if (error) CHECK_EQ(error, 0), __atomic_add_fetch(&missed, 1, __ATOMIC_SEQ_CST);
    }
  }
}

TEST(each_post_wakes_every_waiter) {
  int threads[kWaiters];
  HostCreateEventSem(&go, 0, 0);
  for (int i = 0; i < kWaiters; ++i) threads[i] = _beginthread(await_rounds, NULL, 0, NULL);
  for (unsigned round = 1; round <= kRounds; ++round) {
    /* Not before every waiter has seen the last round: one that has not may not have looked at the event. */
    while (load(&ready) < round * kWaiters) _SysSleep(0);
    HostResetEventSem(go);
    unsigned pause = random_below(16);
    if (pause == 0)
      _SysSleep(1);
    else
      dawdle(random_below(pause * 4000));
    int stop = load(&missed) != 0;  // one miss is enough, and each costs the patience
    __atomic_store_n(&round_number, stop ? kRounds : round, __ATOMIC_SEQ_CST);
    HostPostEventSem(go);
    if (stop) break;
  }
  for (int i = 0; i < kWaiters; ++i) CHECK_EQ(_SysWaitThread(threads[i]), 0);
  CHECK_EQ(missed, 0);
  HostCloseEventSem(go);
}

/* A mutex semaphore admits one thread at a time, however often its owner requests it again. */
enum { kMutexThreads = 6, kTurns = 20000 };
static HostMutexSem mutex;
static unsigned turns_taken, turns_counted, inside, faults;

static void take_turns(void* timeout) {
  for (int turn = 0; turn < kTurns; ++turn) {
    HostError error = HostRequestMutexSem(mutex, (long)timeout);
    if (error == HOST_ERROR_TIMEOUT && (long)timeout != kPatienceMs) continue;
    int alone = __atomic_add_fetch(&inside, 1, __ATOMIC_SEQ_CST) == 1;
    int again = turn % 3 == 0 && !HostRequestMutexSem(mutex, 0);
    ++turns_taken;
    __atomic_add_fetch(&turns_counted, 1, __ATOMIC_SEQ_CST);
    if (turn % 500 == 0) _SysSleep(1);
    if (again) HostReleaseMutexSem(mutex);
    __atomic_sub_fetch(&inside, 1, __ATOMIC_SEQ_CST);
    if (error || !alone || HostReleaseMutexSem(mutex)) __atomic_add_fetch(&faults, 1, __ATOMIC_SEQ_CST);
  }
}

TEST(a_mutex_admits_one_thread_at_a_time_and_wakes_the_next) {
  static const long timeouts[kMutexThreads] = {kPatienceMs, kPatienceMs, kPatienceMs, kPatienceMs, 0, 1};
  int threads[kMutexThreads];
  CHECK_EQ(HostCreateMutexSem(&mutex, 0), 0);
  for (int i = 0; i < kMutexThreads; ++i) threads[i] = _beginthread(take_turns, NULL, 0, (void*)timeouts[i]);
  for (int i = 0; i < kMutexThreads; ++i) CHECK_EQ(_SysWaitThread(threads[i]), 0);
  CHECK_EQ(faults, 0);
  CHECK(turns_taken == turns_counted && turns_taken >= 4 * kTurns);
  CHECK_EQ(HostRequestMutexSem(mutex, 0), 0);
  CHECK_EQ(HostCloseMutexSem(mutex), HOST_ERROR_SEM_BUSY);
  CHECK(!HostReleaseMutexSem(mutex) && !HostCloseMutexSem(mutex));
}

/* A shared event is a named object in a folder that every user may write. Its name must not follow from the
 * process id, or another user could take the names of a process's events before it makes them: here FIFOs,
 * which any user can make, lie under every name that the id would give. */
TEST(a_shared_event_takes_no_name_made_in_advance) {
  enum { kNamesPerProcess = 512 };
  FILE* names = fopen("squatted-names", "wb");
  if (!CHECK(names != NULL)) return;
  for (unsigned serial = 0; serial < kNamesPerProcess; ++serial)
    fprintf(names, "%08x\n", 0x80000000u | (((unsigned)_getpid() << 9) + serial));
  fclose(names);
  static const char kNames[] = "sed \"s|^|/dev/shm/qel-$(id -u)-event-|\" squatted-names | xargs";
  char command[sizeof kNames + sizeof " rm -f; rm squatted-names"];
  CHECK_EQ(system(strcat(strcpy(command, kNames), " mkfifo")), 0);

  HostEventSem event;
  if (CHECK_EQ(HostCreateEventSem(&event, HOST_SEM_SHARED, 1), 0)) {
    CHECK_EQ(HostWaitEventSem(event, 0), 0);
    CHECK_EQ(HostCloseEventSem(event), 0);
  }
  CHECK_EQ(system(strcat(strcpy(command, kNames), " rm -f; rm squatted-names")), 0);
}

/* Two processes at once, both given the same name: they pass a turn back and forth through two shared
 * events, each sometimes slow enough that the other is asleep when the turn comes. */
SCENARIO(share_events) {
  enum { kTurnsEach = 2000, kAccess = HOST_MEM_READ | HOST_MEM_WRITE };
  struct {
    HostEventSem volatile turn[2];
    volatile unsigned ready, count, finished;
  } * shared;
  const char* name = test_arguments[2];
  HostError error;
  while ((error = HostAllocSharedMem((void**)&shared, name, sizeof *shared, kAccess)) &&
         HostGetSharedMem((void**)&shared, name, kAccess))
    _SysSleep(1);
  unsigned me = error ? 1 : 0;
  if (me == 0) {
    CHECK(!HostCreateEventSem((HostEventSem*)&shared->turn[0], HOST_SEM_SHARED, 1) &&
          !HostCreateEventSem((HostEventSem*)&shared->turn[1], HOST_SEM_SHARED, 0));
    __atomic_store_n(&shared->ready, 1, __ATOMIC_SEQ_CST);
  } else {
    while (!load(&shared->ready)) _SysSleep(1);
    CHECK(!HostOpenEventSem(shared->turn[0]) && !HostOpenEventSem(shared->turn[1]));
  }

  HostEventSem mine = shared->turn[me], theirs = shared->turn[1 - me];
  for (unsigned turn = 0; turn < kTurnsEach; ++turn) {
    if (!CHECK_EQ(HostWaitEventSem(mine, kPatienceMs), 0)) break;
    HostResetEventSem(mine);
    CHECK_EQ(load(&shared->count), 2 * turn + me);
    __atomic_add_fetch(&shared->count, 1, __ATOMIC_SEQ_CST);
    if (turn % 64 == me) _SysSleep(1);
    HostPostEventSem(theirs);
  }
  CHECK(!HostCloseEventSem(mine) && !HostCloseEventSem(theirs));
  /* The last to leave sees both events gone. */
  if (__atomic_add_fetch(&shared->finished, 1, __ATOMIC_SEQ_CST) == 2)
    CHECK(HostOpenEventSem(mine) == HOST_ERROR_BAD_HANDLE &&
          HostOpenEventSem(theirs) == HOST_ERROR_BAD_HANDLE);
  CHECK_EQ(HostFreeMem((void*)shared), 0);
}
