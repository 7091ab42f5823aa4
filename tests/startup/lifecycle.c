/* Start-up, exit lists, modules and termination. */
#include <fcntl.h>
#include <io.h>
#include <malloc.h>
#include <math.h>
#include <process.h>
#include <qel/debugger.h>
#include <qel/runtime.h>
#include <qel/sys.h>
#include <setjmp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "check.h"

/* A program may use names that the host's system library has too. */
void close(void) { abort(); }
void fstat64(void) { abort(); }
int environ;

SCENARIO(arguments) {
  CHECK_STR(test_arguments[2], "two words");
  CHECK_STR(test_arguments[3], "q\"\\");
  CHECK_STR(test_arguments[4], NULL);
  const char* line = _SysGetCommandLine();
  CHECK_STR(line, test_arguments[0]);
  CHECK_STR(line + strlen(line) + 1, "arguments \"two words\" \"q\\\"\\\\\"");
}

TEST(the_process_is_described) {
  CHECK(memcmp(_PGLOBAL_PTR, "KRT3GLOB", 8) == 0 && _osmode == 1 && _osmajor && !_abort_in_progress());
  CHECK(strchr(getenv("path"), ';') && !strchr(getenv("PATH"), ':'));
  CHECK(_SysScanEnv("PATH") == getenv("PATH") && !_SysScanEnv("PAT"));
}

/* More variables than the host keeps room for at start, looked up at the start, middle and end. */
enum { kManyVariables = 300 };

SCENARIO(many_variables) {
  CHECK_STR(_SysScanEnv("V0"), "0");
  CHECK_STR(_SysScanEnv("V150"), "150");
  CHECK_STR(_SysScanEnv("V299"), "299");
  CHECK(!_SysScanEnv("V3000") && !_SysScanEnv("V"));
  exit(CHECK_STR(getenv("V299"), "299") ? 0 : 1);
}

TEST(a_large_environment_is_looked_up) {
  static char texts[kManyVariables][16];
  char* variables[kManyVariables + 1];
  for (int i = 0; i < kManyVariables; ++i) sprintf(variables[i] = texts[i], "V%d=%d", i, i);
  variables[kManyVariables] = NULL;
  char* arguments[] = {"n", "many_variables", NULL};
  CHECK_EQ(_spawnve(P_WAIT, test_arguments[0], arguments, variables), 0);
}

/* The host's values against the kernel's own answers. */
TEST(the_system_values_are_the_kernels) {
  enum { kUname = 122, kSchedGetAffinity = 242, kFieldSize = 65 };
  char names[6 * kFieldSize];
  unsigned mask[32] = {0}, processors = 0;
  CHECK_EQ(linux_call(kUname, (long)names, 0, 0), 0);
  long bytes = linux_call(kSchedGetAffinity, 0, sizeof mask, (long)mask);
  for (long i = 0; i < bytes / 4; ++i) processors += __builtin_popcount(mask[i]);
  char* release = names + 2 * kFieldSize;
  unsigned major = strtoul(release, &release, 10), minor = strtoul(release + 1, NULL, 10);

  unsigned values[HOST_SYS_PROCESSORS - HOST_SYS_MINOR_VERSION + 1];
  CHECK_EQ(HostQuerySysInfo(HOST_SYS_MINOR_VERSION, HOST_SYS_PROCESSORS, values, sizeof values), 0);
  CHECK_EQ(values[0], minor);
  CHECK_EQ(values[HOST_SYS_PROCESSORS - HOST_SYS_MINOR_VERSION], processors);
  CHECK(_osmajor == major && _osminor == minor && processors > 0);
  CHECK_EQ(HostQuerySysInfo(HOST_SYS_MAJOR_VERSION, HOST_SYS_MAJOR_VERSION, values, 4), 0);
  CHECK_EQ(values[0], major);
}

TEST(initialisation_is_counted) {
  CHECK_EQ(_CRT_init(), 0);
  _CRT_term();
  CHECK(!_abort_in_progress() && getenv("PATH"));
}

static _CrtExitList list;
static char trace[64];

static void plain(void) { strcat(trace, "."); }
static void late(void) { strcat(trace, "L"); }
static void registering(void) { strcat(trace, "R"), _atexit(late, &list); }

TEST(an_exit_list_runs_once_newest_first) {
  _SemCreate(&list.lock, 1);
  for (int i = 0; i < 33; ++i) CHECK_EQ(_atexit(i == 30 ? registering : plain, &list), 0);
  CHECK_EQ(list.capacity, 64);
  __run_exit_list(&list);
  CHECK_STR(trace, "..RL..............................");
  CHECK_EQ(_atexit(plain, &list), 1);
}

static void say_first(void) { say("first "); }
static void say_second(void) { say("second "); }
static void say_library(void) { say("library"); }
static void register_on_the_library(void) { _atexit(say_library, NULL); }

static HostModule load_plugin(HostError expected) {
  char name[400];
  HostModule module = 0;
  CHECK_EQ(_SysLoadModule(strcat(strcpy(name, getenv("TEST_BUILD")), "\\startup\\PLUGIN.dll"), &module),
           expected);
  return module;
}

static HostModule register_everywhere(void) {
  _atexit(say_library, NULL);
  atexit(say_first), atexit(say_second);
  return load_plugin(HOST_OK);
}

SCENARIO(exit) { register_everywhere(), exit(6); }

/* The same end, when the module calls exit. */
SCENARIO(exit_in_a_module) {
  void* leave = NULL;
  CHECK_EQ(_SysGetProcAddr(register_everywhere(), "leave", &leave), 0);
  ((void (*)(int))leave)(6);
}

/* Before the host has attached the module, its exit list runs first. */
SCENARIO(exit_in_a_module_that_starts) {
  _putenv("EXIT_AT_START=1");
  register_everywhere();
}

/* An exit function of the module that calls exit as the end detaches it: the libraries still flush. */
SCENARIO(exit_in_an_exit_function_of_a_module) {
  _putenv("EXIT_AGAIN=1");
  printf(" flushed");
  register_everywhere(), exit(6);
}

/* A module that calls exit as it is detached, at the end or as it is freed: its exit list and destructors
   still run. */
SCENARIO(exit_as_a_module_is_detached) {
  _putenv("EXIT_AT_DETACH=1");
  register_everywhere(), exit(6);
}

SCENARIO(exit_as_a_module_is_freed) {
  _putenv("EXIT_AT_DETACH=1");
  _SysFreeModule(register_everywhere());
}

/* An exit function of the library's list that calls exit: the rest of the list runs and the streams flush. */
static void exit_again(void) { printf("buffered"), exit(8); }

SCENARIO(exit_in_an_exit_function_of_the_library) {
  _atexit(say_library, NULL), _atexit(exit_again, NULL);
  exit(6);
}

/* One that ends the process by a signal that nobody handles, which is no abnormal end: as anywhere else, the
   end of the process runs the rest of the list and flushes the streams. */
static void end_at_once(void) { printf("buffered"), raise(SIGTERM); }

SCENARIO(unhandled_signal_in_an_exit_function_of_the_library) {
  _atexit(say_library, NULL), _atexit(end_at_once, NULL);
  exit(6);
}

/* A callback that ends the process with a heap held, as a heap walk's visitor: the heap stays held to the
   end, which still runs the exit lists and flushes the streams. */
static int exit_from_the_walk(const void* address, size_t size, int entry, int status, const char* file,
                              size_t line) {
  (void)address, (void)size, (void)entry, (void)status, (void)file, (void)line;
  exit(6);
}

SCENARIO(exit_in_a_heap_walk) {
  _atexit(say_library, NULL), atexit(say_first);
  printf(" flushed");
  CHECK(malloc(16) != NULL);
  _heap_walk(exit_from_the_walk);
}

/* With the debug layer behind free, whose checks want the heap that the visitor holds. */
SCENARIO(exit_in_a_heap_walk_with_the_debug_layer) {
  _DEBUG_ENTRIES->set_heap_debug(1);
  _atexit(say_library, NULL), atexit(say_first);
  printf(" flushed");
  CHECK(malloc(16) != NULL);
  _heap_walk(exit_from_the_walk);
}

/* The same from a get-more function of the default heap, whose memory the exit list has too. */
static void* exit_for_more(_Heap heap, size_t* size, int* clean) {
  (void)heap, (void)size, (void)clean;
  exit(6);
}

SCENARIO(exit_in_a_get_more_function) {
  static char memory[16384];
  _Heap heap = _ucreate(memory, sizeof memory, 1, _HEAP_REGULAR, exit_for_more, NULL);
  CHECK(heap && _uopen(heap) == 0 && _udefault(heap));
  _atexit(say_library, NULL), atexit(say_first);
  printf(" flushed");
  for (;;) CHECK(malloc(4000) != NULL);
}

int __cxa_atexit(void (*destructor)(void*), void* object, void* module);
static void say_destroyed(void* object) { say(object); }

/* A list's array outlives the heap that was the default at the first registration, and so does the record
   of a static object's destructor. */
SCENARIO(exit_lists_outlive_the_default_heap) {
  static _Alignas(16) char memory[16384];
  _Heap own = _ucreate(memory, sizeof memory, 1, _HEAP_REGULAR, NULL, NULL), outer = _udefault(own);
  _atexit(say_library, NULL), atexit(say_first), __cxa_atexit(say_destroyed, "destroyed ", NULL);
  _udefault(outer);
  CHECK_EQ(_udestroy(own, 1), 0);
  memset(memory, 0x5A, sizeof memory);
}

static void ignore(int number) { (void)number; }

/* So do the thread's buffers, which the record frees at the end. */
SCENARIO(thread_buffers_outlive_the_default_heap) {
  static _Alignas(16) char memory[16384];
  time_t epoch = 0;
  int point, sign;
  _Heap own = _ucreate(memory, sizeof memory, 1, _HEAP_REGULAR, NULL, NULL), outer = _udefault(own);
  CHECK(strerror(ERANGE) && asctime(gmtime(&epoch)) && tmpnam(NULL) && _ecvt(1.5, 2, &point, &sign));
  CHECK(signal(SIGINT, ignore) == SIG_DFL);
  _udefault(outer);
  CHECK_EQ(_udestroy(own, 1), 0);
  memset(memory, 0x5A, sizeof memory);
  printf("%s|%.24s|%s\n", strerror(ERANGE), asctime(gmtime(&epoch)), _ecvt(2.5, 2, &point, &sign));
}

/* What the exit functions, and then the end of the library, free into the heap that the callback holds: a
   pool slot, a general block and a stream's record. The heap's lock may be one that the end of the process
   does not take from a thread that it stops, as a shared heap's is. */
static void* held_blocks[2];
static void free_the_held_blocks(void) { free(held_blocks[0]), free(held_blocks[1]), say("freed "); }

static void hold_blocks_of(_Heap heap) {
  CHECK(heap && _uopen(heap) == 0 && _upool(heap, 1, 64, 0, 0) == 0 && _udefault(heap));
  CHECK((held_blocks[0] = malloc(16)) && (held_blocks[1] = malloc(1000)) && tmpfile());
  _atexit(say_library, NULL), atexit(say_first), atexit(free_the_held_blocks);
  printf(" flushed");
}

static void free_at_the_exit_of_a_walk(void) {
  static char memory[65536];
  _Heap heap = _ucreate(memory, sizeof memory, 1, _HEAP_REGULAR | _HEAP_SHARED, NULL, NULL);
  hold_blocks_of(heap);
  _uheap_walk(heap, exit_from_the_walk);
}

SCENARIO(free_at_the_exit_of_a_heap_walk) { free_at_the_exit_of_a_walk(); }
SCENARIO(free_at_the_exit_of_a_heap_walk_with_the_debug_layer) {
  _DEBUG_ENTRIES->set_heap_debug(1);
  free_at_the_exit_of_a_walk();
}

SCENARIO(free_at_the_exit_of_a_get_more_function) {
  static char memory[16384];
  hold_blocks_of(_ucreate(memory, sizeof memory, 1, _HEAP_REGULAR, exit_for_more, NULL));
  for (;;) CHECK(malloc(4000) != NULL);
}

SCENARIO(_exit) { register_everywhere(), _exit(7); }
SCENARIO(run_exit_list) { _atexit(register_on_the_library, NULL), _run_exit_list(), _exit(0); }

static jmp_buf out_of_the_list;
static volatile int registered;
static void leave_the_list(void) { longjmp(out_of_the_list, 1); }
static void register_first(void* unused) { (void)unused, _atexit(say_first, NULL), registered = 1; }

/* An exit function may leave _run_exit_list by a jump: the list is given back, to take more functions from
   any thread and to run the rest at the end. */
SCENARIO(jump_out_of_run_exit_list) {
  _atexit(say_library, NULL), _atexit(leave_the_list, NULL);
  if (!setjmp(out_of_the_list)) _run_exit_list();
  CHECK_EQ(HostThread.must_complete, 0);
  _beginthread(register_first, NULL, 65536, NULL);
  for (int waited = 0; !registered && waited < 5000; waited += 10) _SysSleep(10);
  CHECK(registered);
  exit(6);
}

static volatile int started, go;

static void note_the_run(void) {
  int runs = _open("runs", O_WRONLY | O_APPEND | O_CREAT | O_BINARY, 0x180);
  _write(runs, "x", 1);
  _close(runs);
  _SysSleep(2); /* time for another run to begin */
  exit(6);      /* which the thread that runs the list may do */
}

static void exit_when_told(void* code) {
  __atomic_add_fetch(&started, 1, __ATOMIC_SEQ_CST);
  while (!go) continue;
  exit((int)code);
}

SCENARIO(exit_race) {
  enum { kThreads = 4 };
  atexit(note_the_run);
  for (int i = 0; i < kThreads; ++i) _beginthread(exit_when_told, NULL, 65536, (void*)6);
  while (started < kThreads) _SysSleep(0);
  go = 1;
  exit(6);
}

static void note_a_delivery(int number, int subcode, HostContext* context) {
  (void)number, (void)subcode, (void)context;
  _exit(5);
}

static void interrupt_the_end(void) {
  send_linux_signal(LINUX_CTRL_C);
  _SysSleep(1000);
  _exit(4);
}

/* The library exit list runs after the other threads have stopped, where Ctrl-C ends the process by Linux's
   default and reaches no handler. */
SCENARIO(ctrl_c_at_the_end) {
  signal(SIGINT, (_SignalHandler)(void*)note_a_delivery);
  _atexit(interrupt_the_end, NULL);
  exit(6);
}

TEST(ctrl_c_at_the_end_ends_the_process) {
  CHECK_EQ(_spawnl(P_WAIT, test_arguments[0], "n", "ctrl_c_at_the_end", NULL),
           99); /* as a child that a signal ended */
}

TEST(exit_from_many_threads_at_once) {
  for (int round = 0; round < 100; ++round) {
    remove("runs");
    CHECK_EQ(_spawnl(P_WAIT, test_arguments[0], "n", "exit_race", NULL), 6);
    if (!CHECK_STR(read_file("runs", NULL), "x")) break;
  }
}

static int exit_functions_run, registrations, compare_at_the_end;

static void count_a_run(void) { ++exit_functions_run; }

static void register_for_ever(void* unused) {
  (void)unused;
  for (;;)
    if (atexit(count_a_run) == 0) __atomic_add_fetch(&registrations, 1, __ATOMIC_SEQ_CST);
}

/* After the exit list, while the other threads go on: what they registered has all run. */
__attribute__((destructor)) static void compare_the_counts(void) {
  if (!compare_at_the_end) return;
  /* A registration that has just been accepted may not have been counted yet. */
  for (int waited = 0; waited < 1000; waited += 10) {
    if (__atomic_load_n(&registrations, __ATOMIC_SEQ_CST) == exit_functions_run) _exit(6);
    _SysSleep(10);
  }
  _exit(3);
}

SCENARIO(registering_while_exit_runs_the_list) {
  compare_at_the_end = 1;
  for (int i = 0; i < 4; ++i) _beginthread(register_for_ever, NULL, 65536, NULL);
  _SysSleep(20);
  exit(0);
}

TEST(a_registration_that_comes_while_exit_runs_the_list_is_run_or_refused) {
  for (int round = 0; round < 5; ++round)
    if (!CHECK_EQ(_spawnl(P_WAIT, test_arguments[0], "n", "registering_while_exit_runs_the_list", NULL), 6))
      break;
}

static volatile int worker_asked_to_stop, worker_refused;

static void worker(void* unused) {
  (void)unused;
  while (!worker_asked_to_stop) _SysSleep(1);
  worker_refused = atexit(count_a_run) != 0;
  worker_asked_to_stop = 0;
}

/* An exit function that stops a worker and waits for it, as the destructor of a pool of threads does. */
static void stop_the_worker(void) {
  worker_asked_to_stop = 1;
  for (int waited = 0; worker_asked_to_stop; ++waited) {
    if (waited == 2000) _exit(3);
    _SysSleep(1);
  }
  _exit(worker_refused ? 6 : 4);
}

SCENARIO(a_worker_registers_as_an_exit_function_waits_for_it) {
  _beginthread(worker, NULL, 65536, NULL);
  atexit(stop_the_worker);
  exit(0);
}

TEST(a_registration_that_an_exit_function_waits_for_is_refused_at_once) {
  CHECK_EQ(
      _spawnl(P_WAIT, test_arguments[0], "n", "a_worker_registers_as_an_exit_function_waits_for_it", NULL),
      6);
}

/* Threads make static objects, each with a number of its own, while exit runs the list: an object whose
   registration was refused is never destroyed, and an accepted one always is. */
enum { kRegisteringThreads = 12, kRegistrations = 1 << 20, kAccepted = 1, kRefused = 2, kDestroyed = 4 };
static unsigned char numbered_states[kRegistrations];
static int newest_registration, registering_threads;

static void destroy_numbered(void* number) {
  __atomic_or_fetch(&numbered_states[(int)number], kDestroyed, __ATOMIC_SEQ_CST);
}

static void register_numbered(void* unused) {
  (void)unused;
  __atomic_add_fetch(&registering_threads, 1, __ATOMIC_SEQ_CST);
  for (int number;
       (number = __atomic_fetch_add(&newest_registration, 1, __ATOMIC_SEQ_CST)) < kRegistrations;) {
    int refused = __cxa_atexit(destroy_numbered, (void*)number, NULL);
    __atomic_or_fetch(&numbered_states[number], refused ? kRefused : kAccepted, __ATOMIC_SEQ_CST);
  }
}

static void count_the_destroyed(void) {
  int wrong = 0;
  for (int i = 0; i < kRegistrations; ++i)
    wrong += numbered_states[i] == (kRefused | kDestroyed) || numbered_states[i] == kAccepted;
  _exit(wrong ? 5 : 6);
}

SCENARIO(registrations_while_exit_runs_the_list) {
  _atexit(count_the_destroyed, NULL);
  for (int i = 0; i < kRegisteringThreads; ++i) _beginthread(register_numbered, NULL, 65536, NULL);
  while (__atomic_load_n(&registering_threads, __ATOMIC_SEQ_CST) < kRegisteringThreads) _SysSleep(0);
  _SysSleep(2);
  exit(0);
}

/* The race is narrow: a few rounds find it. */
TEST(only_accepted_registrations_are_destroyed) {
  for (int round = 0; round < 8; ++round)
    CHECK_EQ(_spawnl(P_WAIT, test_arguments[0], "n", "registrations_while_exit_runs_the_list", NULL), 6);
}

/* Copy 0 is PLUGIN.dll; copies 1 to 4 are the same module under other names. */
static HostModule load_copy(int copy) {
  char name[400];
  HostModule module = 0;
  sprintf(name, copy ? "%s\\startup\\plugin%d.dll" : "%s\\startup\\plugin.dll", getenv("TEST_BUILD"), copy);
  CHECK_EQ(_SysLoadModule(name, &module), 0);
  return module;
}

/* More modules at once than the libraries that a program starts with, freed out of order and loaded again. */
SCENARIO(many_modules) {
  enum { kCopies = 5 };
  HostModule modules[kCopies];
  for (int copy = 0; copy < kCopies; ++copy) modules[copy] = load_copy(copy);
  CHECK_EQ(_SysFreeModule(modules[1]), 0);
  CHECK_EQ(_SysFreeModule(modules[3]), 0);
  modules[1] = load_copy(1);
  for (int copy = 0; copy < kCopies; ++copy)
    if (copy != 3) CHECK_EQ(_SysFreeModule(modules[copy]), 0);
}

/* A module is found while another thread frees and loads others, and so takes them out of the dynamic
   linker's list and puts them back in. The copy looked up is never the one being freed. */
enum { kChurned = 4, kMostRounds = 20000, kLongestMs = 3000 };
static HostModule volatile churned[kChurned];
static volatile int newest_churned, looked_at = -1, churning, looker_done, misses;

static void look_up_the_newest(void* unused) {
  (void)unused;
  void* twice;
  while (churning) {
    int copy = newest_churned;
    __atomic_store_n(&looked_at, copy, __ATOMIC_SEQ_CST);
    if (__atomic_load_n(&newest_churned, __ATOMIC_SEQ_CST) == copy &&
        _SysGetProcAddr(churned[copy], "twice", &twice))
      ++misses;
    __atomic_store_n(&looked_at, -1, __ATOMIC_SEQ_CST);
  }
  looker_done = 1;
}

TEST(a_module_is_found_while_others_come_and_go) {
  _putenv("QUIET=1");
  for (int copy = 0; copy < kChurned; ++copy) churned[copy] = load_copy(copy + 1);
  newest_churned = kChurned - 1;
  churning = 1;
  _beginthread(look_up_the_newest, NULL, 65536, NULL);
  unsigned start = _SysGetTickCount();
  for (int round = 0; round < kMostRounds && _SysGetTickCount() - start < kLongestMs; ++round) {
    int oldest = round % kChurned;
    while (__atomic_load_n(&looked_at, __ATOMIC_SEQ_CST) == oldest) continue;
    CHECK_EQ(_SysFreeModule(churned[oldest]), 0);
    churned[oldest] = load_copy(oldest + 1);
    __atomic_store_n(&newest_churned, oldest, __ATOMIC_SEQ_CST);
  }
  churning = 0;
  while (!looker_done) _SysSleep(1);
  CHECK_EQ(misses, 0);
  for (int copy = 0; copy < kChurned; ++copy) _SysFreeModule(churned[copy]);
  _putenv("QUIET");
}

/* The C++ library comes and goes with the only C++ module, and must give back all that it took each time; the
   module starts afresh at each load. */
TEST(a_cxx_module_leaves_the_heap_as_it_was) {
  char name[400];
  sprintf(name, "%s\\startup\\cxx_plugin.dll", getenv("TEST_BUILD"));
  _HeapStats before, after;
  _ustats(_reg_heap, &before);
  for (int round = 0; round < 3; ++round) {
    HostModule module = 0;
    void* allocate;
    if (!CHECK_EQ(_SysLoadModule(name, &module), 0)) return;
    CHECK(!_SysGetProcAddr(module, "allocate", &allocate) && ((int (*)(void))allocate)() == 42);
    CHECK_EQ(_SysFreeModule(module), 0);
    _ustats(_reg_heap, &after);
    CHECK_EQ(after.used, before.used);
  }
}

/* The C++ library's hook for errors of the mathematics goes with it. */
TEST(a_cxx_module_takes_its_hook_away) {
  char name[400];
  HostModule module = 0;
  sprintf(name, "%s\\startup\\cxx_plugin.dll", getenv("TEST_BUILD"));
  if (!CHECK_EQ(_SysLoadModule(name, &module), 0)) return;
  CHECK_EQ(_SysFreeModule(module), 0);
  volatile double minus_one = -1, result;
  errno = 0;
  result = log(minus_one);
  CHECK(result != result && errno == EDOM);
}

static HostModule kept;

static void free_at_the_end(void) { say(_SysFreeModule(kept) ? "not-freed " : "freed "); }

/* The end of the process has detached the module by the time the library's exit list runs. */
SCENARIO(free_a_module_at_the_end) {
  kept = load_plugin(HOST_OK);
  _atexit(free_at_the_end, NULL);
  exit(6);
}

static void load_at_the_end(void) {
  free_at_the_end();
  char name[400];
  HostModule module;
  void* entry;
  sprintf(name, "%s\\startup\\plugin2.dll", getenv("TEST_BUILD"));
  say(_SysLoadModule(name, &module) == HOST_ERROR_NOT_READY ? "refused " : "loaded ");
  say(HostQueryProcAddr(kept, 7, NULL, &entry) == HOST_ERROR_NOT_READY ? "refused" : "found");
  /* A bare name is looked for beside the libraries, and so is the file of the run-time's messages. */
  say(_SysLoadModule("libzub.so", &module) == HOST_ERROR_NOT_READY ? " refused" : " loaded");
  char text[200];
  unsigned length = 0;
  say(_SysRawGetMessage(NULL, 0, text, sizeof text, 5000, "qelmsg40.msg", &length) == HOST_OK ? " told"
                                                                                              : " untold");
}

static void start_for_ever(void* copy) { load_copy((int)copy); }

/* A thread that never comes back from a module's start-up is stopped where it is, holding the dynamic
   linker's lock: the end of the process must not wait for it. */
SCENARIO(end_while_a_module_starts_for_ever) {
  kept = load_plugin(HOST_OK);
  _atexit(load_at_the_end, NULL);
  _putenv("START_FOR_EVER=1");
  _beginthread(start_for_ever, NULL, 65536, (void*)1);
  _SysSleep(100);
  exit(6);
}

SCENARIO(modules) {
  HostModule module = load_plugin(HOST_OK);
  void *by_name, *by_number;
  CHECK(!_SysGetProcAddr(module, "twice", &by_name) && !HostQueryProcAddr(module, 7, NULL, &by_number));
  CHECK(by_name == by_number && ((int (*)(int))by_name)(21) == 42);
  CHECK_EQ(_SysGetProcAddr(module, "malloc", &by_name), HOST_ERROR_ENTRY_NOT_FOUND);
  CHECK_EQ(_SysFreeModule(module), 0);
  CHECK_EQ(_SysFreeModule(module), HOST_ERROR_BAD_HANDLE);

  CHECK_EQ(_SysLoadModule("missing.dll", &module), HOST_ERROR_FILE_NOT_FOUND);
  write_file("text.dll", "text", 4);
  CHECK_EQ(_SysLoadModule("text.dll", &module), HOST_ERROR_BAD_FORMAT);
  _putenv("REFUSE=1");
  load_plugin(HOST_ERROR_INIT_FAILED);
}
