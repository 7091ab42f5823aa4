// Threads and their thread-local words.
#include "thread.h"

#include <setjmp.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <time.h>

#include "descriptor.h"
#include "module.h"

__thread HostThreadInfo HostThread = {HOST_END_OF_CHAIN, 0, 0};
__thread ThreadState thread_state;

namespace {

constexpr unsigned kLocalWords = 32;
constexpr unsigned kFaultStackSize = 256 * 1024;
// Callers size a stack for their own code; signal frames and the system library need this on top.
constexpr unsigned kStackHeadroom = 128 * 1024;

struct Thread {
  Thread* next;
  unsigned id;
  pid_t linux_id;    // 0 until the thread can take signals
  unsigned resumed;  // a futex
  bool stopped;      // by the end of the process
  void** local_words;
  void (*entry)(void*);
  void* argument;
  unsigned stack_size;
  void* fault_stack;  // null only for a first thread that could not have one
  jmp_buf exit;
};

pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;  // guards the next four
Thread first_thread;
Thread* threads;
unsigned last_id;  // ids are never used again
unsigned local_words_in_use;

unsigned departures;  // a futex: counts the threads that have ended or stopped
Urgency urgency;

__thread Thread* self __attribute__((tls_model("initial-exec")));
__thread void* local_words[kLocalWords] __attribute__((tls_model("initial-exec")));

Thread* find(unsigned id) {
  Thread* thread = threads;
  while (thread && thread->id != id) thread = thread->next;
  return thread;
}

void remove(Thread* thread) {
  Thread** link = &threads;
  while (*link != thread) link = &(*link)->next;
  *link = thread->next;
}

void announce_departure() {
  __atomic_add_fetch(&departures, 1, __ATOMIC_SEQ_CST);
  wake_all(departures);
}

// Waits until `done`, evaluated under the mutex, holds.
template <class Condition>
bool wait_until(Condition done, Deadline deadline = Deadline(HOST_WAIT_FOREVER)) {
  for (;;) {
    unsigned seen = load(departures);
    if (SystemScope scope(&mutex); done()) return true;
    if (!deadline.wait(departures, seen)) return false;
  }
}

// Gives the mask as it was.
sigset_t block_all_signals() {
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  return before;
}

// An overflow can only be reported from another stack. Without one Linux ends the process on the spot, so a
// thread gets its own before it is created.
void* map_fault_stack() {
  void* base = mmap(nullptr, kFaultStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  mprotect(base, HOST_PAGE_SIZE, PROT_NONE);
  return base;
}

void install_fault_stack(void* base) {
  stack_t stack = {base, 0, kFaultStackSize};
  if (base) system_call(SYS_sigaltstack, &stack, nullptr);
}

void remove_fault_stack(void* base) {
  stack_t none = {nullptr, SS_DISABLE, 0};
  if (base && system_call(SYS_sigaltstack, &none, nullptr) == 0) munmap(base, kFaultStackSize);
}

void become(Thread* thread, uintptr_t stack_high, pid_t linux_id) {
  self = thread;
  HostThread.id = thread->id;
  thread_state.stack_high = stack_high;
  thread_state.stack_low = stack_high > thread->stack_size ? stack_high - thread->stack_size : 0;
  SystemScope scope(&mutex);
  secure_thread_pointer();
  thread->local_words = local_words;
  thread->linux_id = linux_id;
}

// Starts with every signal blocked. The process signals stay so: they belong to the first thread.
void* run(void* record) {
  become(static_cast<Thread*>(record), uintptr_t(__builtin_frame_address(0)), system_call(SYS_gettid));
  install_fault_stack(self->fault_stack);
  if (!_setjmp(self->exit)) {
    sigset_t blocked = process_signals();
    pthread_sigmask(SIG_SETMASK, &blocked, nullptr);
    while (!load(self->resumed)) Deadline(HOST_WAIT_FOREVER).wait(self->resumed, 0);
    self->entry(self->argument);
  }
  block_all_signals();
  abandon_mutexes();
  remove_fault_stack(self->fault_stack);
  {
    SystemScope scope(&mutex);
    release_thread_pointer();
    remove(self);
    free(self);
  }
  announce_departure();
  return nullptr;
}

int start(Thread* thread) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setguardsize(&attributes, kStackGuardSize);
  int error = pthread_attr_setstacksize(&attributes, thread->stack_size);
  sigset_t mask = block_all_signals();
  if (pthread_t unused; !error) {
    ThreadCreation creation;
    error = pthread_create(&unused, &attributes, run, thread);
  }
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  pthread_attr_destroy(&attributes);
  return error;
}

bool others_have_stopped() {
  for (Thread* thread = threads; thread; thread = thread->next)
    if (thread != self && !load(thread->stopped)) return false;
  return true;
}

// A zero sleep gives up the rest of the thread's time slice. Where the kernel has nobody else to run on this
// processor, a yield alone comes back within a microsecond or two, so it also sleeps.
//
// After the thread has posted an event, as a release that hands a lock over to its waiters does, it stays
// away for about a time slice, in which the new owner and the other waiters take their turns, the last of
// them mostly alone, rather than queue for the lock again while the new owner still holds it. Each turn moves
// the lock's data to another processor and costs its new owner a wake-up, so the turns must last long against
// those: four threads replacing blocks of the one heap take 4.6 to 7 times as long as one thread alone with
// 1 ms away, and 6 to 14 times, depending on how busy the machine is, with 100 us. Any other zero sleep, as
// in a loop that polls, sleeps for 40 us, which the kernel's timer slack makes about 100.
HostError give_way(bool after_post) {
  constexpr long kAfterPostNs = 1'000'000, kOtherwiseNs = 40'000;
  long result = system_call(SYS_sched_yield);
  timespec away = {0, after_post ? kAfterPostNs : kOtherwiseNs};
  system_call(SYS_nanosleep, &away, nullptr);
  return host_result(result);
}

// The emulator maps the first thread's whole stack at once, and its size need not be the limit's: below the
// usual 8 MiB it takes 8. The line of its maps that holds the stack tells. Only under an unusual limit, below
// 8 MiB or above the largest stack that is noted, is there anything to ask. 0 when it is not known.
uintptr_t emulated_stack_low(uintptr_t inside, bool unusual_limit) {
  Mapping stack;
  return unusual_limit && is_emulated() && find_mapping(inside, stack) == HOST_OK ? stack.start : 0;
}

void signal_others() {
  SystemScope scope(&mutex);
  for (Thread* thread = threads; thread; thread = thread->next)
    if (thread != self && thread->linux_id && !load(thread->stopped))
      system_call(SYS_tkill, thread->linux_id, kTerminationSignal);
}

}  // namespace

void adopt_first_thread(pid_t process_id) {
  constexpr rlim_t kUsualStack = 8 << 20, kLargestStack = 256 << 20;
  rlimit limit;
  getrlimit(RLIMIT_STACK, &limit);
  // Beyond the largest stack that is noted, a stack grows as far as the limit or other memory lets it. The
  // emulator maps its stack whole: of the usual size when there is no limit, with other memory right below.
  bool unbounded = limit.rlim_cur > kLargestStack;
  if (limit.rlim_cur == RLIM_INFINITY) limit.rlim_cur = kUsualStack;
  first_thread.id = last_id = HOST_FIRST_THREAD;
  first_thread.stack_size = limit.rlim_cur < kLargestStack ? limit.rlim_cur : kLargestStack;
  uintptr_t stack_high = uintptr_t(__builtin_frame_address(0));
  bool unusual = limit.rlim_cur < kUsualStack || limit.rlim_cur > kLargestStack;
  if (uintptr_t low = emulated_stack_low(stack_high, unusual)) first_thread.stack_size = stack_high - low;
  threads = &first_thread;
  become(&first_thread, stack_high, process_id);  // Linux gives both one id
  thread_state.stack_unbounded = unbounded && !is_emulated();
  first_thread.fault_stack = map_fault_stack();
  install_fault_stack(first_thread.fault_stack);
}

Urgency termination_urgency() { return load(urgency); }

void stop_other_threads() {
  constexpr unsigned kPollMs = 10, kBlockedAfterMs = 50, kAnywhereAfterMs = 3000, kGiveUpAfterMs = 4000;

  static bool claimed;
  if (__atomic_exchange_n(&claimed, true, __ATOMIC_SEQ_CST)) stop_this_thread();
  block_all_signals();
  // A process of one thread, the usual one, has nobody to wait for, and so asks for no time.
  bool alone;
  {
    SystemScope scope(&mutex);
    alone = others_have_stopped();
  }
  for (unsigned waited = 0; !alone && waited < kGiveUpAfterMs; waited += kPollMs) {
    store(urgency, waited < kBlockedAfterMs    ? kStopAtSafePoint
                   : waited < kAnywhereAfterMs ? kStopWhenBlocked
                                               : kStopAnywhere);
    signal_others();
    if (wait_until(others_have_stopped, Deadline(kPollMs))) break;
  }
  // The libraries' last work can still fault, and can still be ended from outside: from here on a process
  // signal takes its default action (see on_process_signal).
  store(urgency, kAllStopped);
  sigset_t none;
  sigemptyset(&none);
  pthread_sigmask(SIG_SETMASK, &none, nullptr);
}

void stop_this_thread() {
  block_all_signals();
  if (self) store(self->stopped, true);
  announce_departure();
  for (;;) system_call(SYS_pause);
}

HostError HostCreateThread(unsigned* id, void (*entry)(void*), void* argument, unsigned flags,
                           unsigned stack_size) {
  SystemScope scope(&mutex);
  if (__builtin_add_overflow(stack_size, kStackHeadroom, &stack_size)) return HOST_ERROR_NO_MEMORY;
  auto* thread = static_cast<Thread*>(calloc(1, sizeof(Thread)));
  if (!thread) return HOST_ERROR_NO_MEMORY;
  thread->id = last_id + 1;
  thread->resumed = !(flags & HOST_THREAD_SUSPENDED);
  thread->entry = entry;
  thread->argument = argument;
  thread->stack_size = stack_size & -HOST_PAGE_SIZE;
  thread->fault_stack = map_fault_stack();
  if (!thread->fault_stack) {
    free(thread);
    return HOST_ERROR_NO_MEMORY;
  }
  if (termination_urgency() != kNotEnding) thread->resumed = false;  // too late for it to run
  watch_for_termination();
  if (start(thread)) {
    munmap(thread->fault_stack, kFaultStackSize);
    free(thread);
    return HOST_ERROR_NO_MEMORY;
  }
  thread->next = threads;
  threads = thread;
  *id = ++last_id;
  return HOST_OK;
}

HostError HostResumeThread(unsigned id) {
  SystemScope scope(&mutex);
  Thread* thread = find(id);
  if (!thread) return HOST_ERROR_BAD_THREAD;
  store(thread->resumed, true);
  wake_all(thread->resumed);
  return HOST_OK;
}

HostError HostWaitThread(unsigned id) {
  if (id == 0 || id == HostThread.id || id > load(last_id)) return HOST_ERROR_BAD_THREAD;
  wait_until([id] {
    Thread* thread = find(id);
    return !thread || load(thread->stopped);
  });
  return HOST_OK;
}

HostError HostSleep(unsigned milliseconds) {
  bool after_post = thread_state.posted;
  thread_state.posted = false;
  if (milliseconds == 0) return give_way(after_post);
  Deadline deadline(milliseconds);
  for (unsigned unchanging = 0; deadline.wait(unchanging, 0);) continue;
  return HOST_OK;
}

void HostExit(unsigned scope, unsigned result) {
  if (scope == HOST_EXIT_THREAD) {
    unwind_for_exit();
    if (!self) pthread_exit(nullptr);
    if (self != &first_thread) _longjmp(self->exit, 1);

    // The first thread stays behind to take signals, and ends the process after the last of the others.
    {
      SystemScope locked(&mutex);
      first_thread.id = 0;
    }
    announce_departure();
    wait_until(others_have_stopped);
  }
  end_process(result);
}

HostError HostAllocThreadLocal(HostThreadLocal* word) {
  SystemScope scope(&mutex);
  if (local_words_in_use == ~0u) return HOST_ERROR_NO_MEMORY;
  unsigned index = __builtin_ctz(~local_words_in_use);
  local_words_in_use |= 1u << index;
  for (Thread* thread = threads; thread; thread = thread->next)
    if (thread->local_words) thread->local_words[index] = nullptr;
  *word = uintptr_t(&local_words[index]) - uintptr_t(__builtin_thread_pointer());
  return HOST_OK;
}

HostError HostFreeThreadLocal(HostThreadLocal word) {
  SystemScope scope(&mutex);
  unsigned index = HostThreadLocalAddress(word) - local_words;
  if (index >= kLocalWords || !(local_words_in_use >> index & 1)) return HOST_ERROR_BAD_PARAMETER;
  local_words_in_use &= ~(1u << index);
  return HOST_OK;
}
