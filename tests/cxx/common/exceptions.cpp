#include <locale.h>
#include <malloc.h>
#include <process.h>
#include <qel/sys.h>
#include <setjmp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <exception>

#include "frames.h"

static void through_three_frames() {
  with_object('a', [] { with_object('b', [] { with_object('c', throw_letter<'X'>); }); });
}

static void clause(void*) { note('!'); }
static void rethrow() { __ReThrow(0); }

TEST(destructors_run_before_the_clause) {
  CHECK(try_catch(through_three_frames, "RC1X", clause));
  CHECK_TRACE("~c~b~a!~X");
}

TEST(nested_try_blocks) {
  nested_tries(throw_letter<'X'>, "1Y", abort);
  CHECK_TRACE("O~X");
  nested_tries(throw_letter<'X'>, "1X", throw_letter<'Y'>);
  CHECK_TRACE("O~Y~X");
  CHECK(!*__CurrentException());
}

TEST(a_left_clause_loses_an_exception_that_lies_above_the_try_block) {
  static __ThrowRecord* record;
  static const __td descriptor = {1, FN(destroy), "1X:0"};
  __ThrowRecord above;
  record = &above;
  nested_tries([] { __Throw(record, &descriptor, const_cast<char*>("X")); }, "1X", throw_letter<'Y'>);
  CHECK_TRACE("O~Y~X");
}

TEST(a_callees_catch_leaves_the_running_clause_alone) {
  try_catch(throw_letter<'X'>, "1X", [](void*) {
    (*__CurrentException())->state_at_catch = 5;
    try_catch(throw_letter<'Y'>, "1Y");
    note('!');
  });
  CHECK_TRACE("~Y!~X");
}

TEST(a_clause_that_caught_its_own_rethrow_leaves_the_enclosing_one_alone) {
  CHECK(try_catch(throw_letter<'X'>, "1X", [](void*) {
    try_catch(throw_letter<'Y'>, "1Y", [](void*) { try_catch(rethrow, "1Y"); });
    note('!');
  }));
  CHECK_TRACE("~Y!~X");
}

// The exception stays the clause's until the clause ends, which then cuts the stack back, and a thrown
// pointer stays converted to the clause's type.
TEST(a_rethrow_caught_inside_the_clause) {
  CHECK(try_catch(throw_letter<'X'>, "1X", [](void*) {
    CHECK(try_catch(rethrow, "1X"));
    note('.');
  }));
  CHECK_TRACE(".~X");
  static char object[16];
  auto thrower = [] {
    static const __td descriptor = {2, nullptr, "X0P1A:4,X0P1B:8"};
    __ThrowRecord record;
    char* pointer = object;
    __Throw(&record, &descriptor, &pointer);
  };
  CHECK(try_catch(thrower, "P1A", [](void* bound) {
    CHECK(try_catch([] { with_object('r', rethrow); }, "P1B",
                    [](void* inner) { CHECK(*static_cast<char**>(inner) == object + 8); }));
    CHECK(*static_cast<char**>(bound) == object + 4);
  }));
  CHECK_TRACE("~r");
  CHECK(!*__CurrentException());
}

// The exception goes on from the end of the clause, and the caught one is destroyed only once.
TEST(an_exception_out_of_the_destructor_of_a_caught_one) {
  static void (*destroy_and_throw)(const char*, int) = [](const char* object, int flags) {
    destroy(object, flags);
    throw_letter<'Z'>();
  };
  static Body thrower = [] {
    static const __td descriptor = {1, FN(destroy_and_throw), "1X:0"};
    __ThrowRecord record;
    __Throw(&record, &descriptor, const_cast<char*>("X"));
  };
  CHECK(try_catch([] { try_catch(thrower, "1X"); }, "1Z"));
  CHECK_TRACE("~X~Z");
  CHECK(!*__CurrentException());
}

// The inner clause sees the pointer converted to its second base, the outer one to its third.
TEST(both_ways_of_rethrowing) {
  static char object[16];
  static bool raise_again;
  auto inner = [] {
    auto thrower = [] {
      static const __td descriptor = {2, nullptr, "X0P1A:4,X0P1B:8"};
      __ThrowRecord record;
      char* pointer = object;
      __Throw(&record, &descriptor, &pointer);
    };
    try_catch(thrower, "P1A", [](void* bound) {
      CHECK(*static_cast<char**>(bound) == object + 4);
      raise_again ? with_object('r', rethrow) : rethrow();
    });
  };
  for (int round = 0; round < 2; ++round) {
    raise_again = round;
    CHECK(try_catch(inner, "P1B", [](void* bound) {
      CHECK(*static_cast<char**>(bound) == object + 8);
      CHECK_EQ((*__CurrentException())->throw_count, 1 + raise_again);
    }));
  }
  CHECK_TRACE("~r");
}

TEST(matching) {
  // A thrown pointer to the object itself, and two ways to one virtual base.
  static char object[16];
  *reinterpret_cast<char**>(object) = object;
  *reinterpret_cast<char**>(object + 4) = object + 8;
  *reinterpret_cast<char**>(object + 8) = object + 4;
  const struct {
    const char *types, *wanted;
    int offset;  // -1: no match
  } cases[] = {{"1D:0,1B:4", "RC1B", 4},    {"1D:0,1V:4:3", "1V", 11},
               {"1D:0,1B:4", "P1B", -1},    {"Pc:0", "Pv", 0},
               {"PCc:0", "Pv", -1},         {"PCc:0", "PCv", 0},
               {"Pc:0", "PCVc", 0},         {"PCc:0", "Pc", -1},
               {"A10_c:0", "Pc", 0},        {"A10_c:0", "Pi", -1},
               {"A10_Cc:0", "PCc", 0},      {"A10_Cc:0", "Pv", -1},
               {"PFi_v:0", "Pv", -1},       {"PFi_v:0", "PCv", -1},
               {"PPFi_v:0", "Pv", 0},       {"PPi:0", "PCPCi", 0},
               {"PPi:0", "PCPVi", 0},       {"PPi:0", "PPCi", -1},
               {"PPPi:0", "PCPCPCi", 0},    {"PPPi:0", "PPCPCi", -1},
               {"PPi:0", "PPv", -1},        {"X1P1B:8", "P1B", 0},
               {"i:0", "Ui", -1},           {"1A:0,1A:4", "R1A", -1},
               {"1V:4:3,1V:8:7", "1V", 11}, {"X0P1A:4,X0P1A:8", "P1A", -1}};
  for (auto [types, wanted, offset] : cases) {
    __td descriptor = {strchr(types, ',') ? 2u : 1u, nullptr, types};
    __ThrowRecord record = {};
    record.descriptor = &descriptor;
    record.object = object;
    *__CurrentException() = &record;
    if (!CHECK(__CatchMatch(wanted) == (offset < 0 ? nullptr : object + offset))) say(wanted);
    CHECK_EQ(std::__setUncaughtExceptionFlag(false), offset < 0);
  }
  // A null pointer has no places to compare, and a base listed twice is still ambiguous unless both ways are
  // virtual.
  static char* null_pointer;
  const struct {
    const char *types, *wanted;
    bool taken;
  } null_cases[] = {{"X0P1A:4,X0P1A:8", "P1A", false}, {"X0P1V:4:3,X0P1V:8:7", "P1V", true}};
  for (auto [types, wanted, taken] : null_cases) {
    __td descriptor = {2u, nullptr, types};
    __ThrowRecord record = {};
    record.descriptor = &descriptor;
    record.object = &null_pointer;
    *__CurrentException() = &record;
    if (!CHECK(__CatchMatch(wanted) == (taken ? &null_pointer : nullptr) && !null_pointer)) say(types);
    CHECK_EQ(std::__setUncaughtExceptionFlag(false), !taken);
  }
  *__CurrentException() = nullptr;
}

TEST(every_kind_of_entry) {
  static char letters[] = "abcdef", *pointer = letters + 1;
  static char* (*data)(void*) = [](void*) { return letters; };
  static const void* class_table[8] = {0, 0, 0, (void*)8, 0, 0, 0, (void*)data};
  static struct Object {
    const void* table;
    char letter;
  } objects[2] = {{class_table, 'p'}, {class_table, 'q'}};
  static int element[2] = {28, 1};
  struct {
    const void* table;
    char* base;
    char member;
  } self = {class_table, letters + 2, 'm'};
  void (*by_letter)(Object*) = [](Object* object) { note(object->letter); };
  void (*release)(char*, int) = [](char* memory, int size) { note(*memory), note('0' + size); };
  void (*debug_release)(char*, char*, int, int) = [](char*, char* file, int line, int size) {
    CHECK_STR(file, "<unknown>");
    note('0' + line + size);
  };
  const struct {
    __EhTableEntry entry;
    void* argument;
    int skip;
    const char* expected;
  } cases[] = {
      {{int(letters), FN(destroy), 3, 2, 0x04}, nullptr, 0, "~e~c~a~f"},
      {{int(letters), FN(destroy), 0, 1, 0x04}, nullptr, 0, "~f"},
      {{8, FN(destroy), 1, 0, 0x01}, nullptr, 0, "~m~f"},
      {{4, FN(destroy), 1, 0, 0x03}, nullptr, 0, "~c~f"},
      {{4, FN(destroy), 1, 0, 0x03}, nullptr, 1, ""},
      {{3, FN(destroy), 1, 0, 0x41}, nullptr, 0, "~d~f"},
      {{28, FN(destroy), 1, 0, 0, 0x01}, letters, 0, "~a~f"},
      {{28, FN(by_letter), 2, 0, 0x10}, objects, 0, "qp~f"},
      {{int(element), FN(by_letter), 1, 0, 0x20}, objects, 0, "q~f"},
      {{0, FN(destroy), 1, -4}, nullptr, 0, "~f"},
      {{int(&pointer), FN(release), -3, 7, 0x04}, nullptr, 0, "b7~f"},
      {{28, FN(debug_release), -3, 5, 0x08}, letters, 0, "5~f"},
  };
  static struct {
    __EhTable head;
    __EhTableEntry entries[2];
  } table = {{__EhTableMagic, 2}, {{int(letters + 5), FN(destroy), 1, 0, 0x04}}};
  static jmp_buf back;
  static Body jump = [] { longjmp(back, 1); };
  for (static size_t i; i < COUNT_OF(cases); ++i) {
    table.entries[1] = cases[i].entry;
    table.entries[1].next_state = 1;
    if (!setjmp(back)) with_table(&table, 2, &self, cases[i].skip, jump, cases[i].argument);
    CHECK_TRACE(cases[i].expected);
  }
}

// A local static whose initialiser a throw leaves is initialised again at the next call, of this thread or
// another. Its first two attempts throw.
template <char kLetter>
struct Fragile {
  static inline int attempts;
  int attempt = ++attempts;
  Fragile() {
    if (attempt < 3) throw_letter<kLetter>();
  }
};

template <char kLetter>
int fragile() {
  static Fragile<kLetter> object;
  return object.attempt;
}

// Waits a while for a thread, which with a guard left taken would wait for ever.
static bool finishes(void (*body)(void*)) {
  static bool finished;
  finished = false;
  _beginthread([](void* body) { reinterpret_cast<void (*)(void*)>(body)(nullptr), finished = true; }, nullptr,
               65536, reinterpret_cast<void*>(body));
  for (int wait = 0; wait < 1000 && !__atomic_load_n(&finished, __ATOMIC_SEQ_CST); ++wait) HostSleep(10);
  return finished;
}

TEST(a_local_static_that_a_throw_left_is_initialised_at_the_next_call) {
  static bool caught_there;
  CHECK(try_catch([] { fragile<'F'>(); }, "1F"));
  CHECK(finishes([](void*) { caught_there = try_catch([] { fragile<'F'>(); }, "1F"); }) && caught_there);
  CHECK(fragile<'F'>() == 3 && fragile<'F'>() == 3);
  memset(trace, 0, sizeof trace);
}

// An initialiser that catches the throw of an inner one keeps its own guard: another thread waits for it.
struct Sturdy {
  static inline int builds, waiter;
  Sturdy() {
    ++builds;
    CHECK(try_catch([] { fragile<'G'>(); }, "1G"));
    waiter = _beginthread([](void*) { sturdy(); }, nullptr, 65536, nullptr);
    HostSleep(50);
  }
  static Sturdy& sturdy() {
    static Sturdy object;
    return object;
  }
};

TEST(an_initialiser_that_catches_an_inner_throw_stays_its_threads) {
  Sturdy::sturdy();
  CHECK_EQ(HostWaitThread(Sturdy::waiter), HOST_OK);
  CHECK_EQ(Sturdy::builds, 1);
  CHECK(try_catch([] { fragile<'G'>(); }, "1G") && fragile<'G'>() == 3);
  memset(trace, 0, sizeof trace);
}

TEST(longjmp_destroys_but_enters_no_clause) {
  static jmp_buf back;
  if (!setjmp(back))
    with_object('a', [] { try_catch([] { with_object('b', [] { longjmp(back, 1); }); }, "1X", clause); });
  CHECK_TRACE("~b~a");
}

TEST(throw_out_of_a_fault_handler) {
  static int* volatile nowhere;
  for (int round = 0; round < 2; ++round) {
    signal(SIGSEGV, [](int) { throw_letter<'X'>(); });
    CHECK(try_catch([] { with_object('a', [] { *nowhere = 1; }); }, "1X"));
    CHECK_TRACE("~a~X");
  }
}

// A clause runs before the frames that its exception left are unwound. By then a walk or an allocation that
// the exception left must have given its heap back.
static int throw_from_the_visitor(const void*, size_t, int, int, const char*, size_t) {
  throw_letter<'X'>();
  return 0;
}

static void* throw_from_get_more(_Heap, size_t*, int*) {
  throw_letter<'X'>();
  return nullptr;
}

static void use_the_heaps_in_clauses(void*) {
  alignas(16) static __thread char memory[1024];
  static __thread _Heap own;
  own = _ucreate(memory, sizeof memory, 0, _HEAP_REGULAR, throw_from_get_more, nullptr);
  CHECK(try_catch([] { _heap_walk(throw_from_the_visitor); }, "1X", [](void*) { free(malloc(16)); }));
  CHECK(try_catch([] { _umalloc(own, 4096); }, "1X", [](void*) { CHECK(_umalloc(own, 16)); }));
  CHECK_TRACE("~X~X");
}

TEST(a_clause_may_use_the_heap_that_its_exception_left) {
  // A thread that has never thrown has no C++ area yet, which the throw must not need.
  CHECK_EQ(HostWaitThread(_beginthread(use_the_heaps_in_clauses, nullptr, 0, nullptr)), HOST_OK);
  use_the_heaps_in_clauses(nullptr);
}

// The walk holds the default heap, which is the run-time heap, while its visitor runs: a try block of the
// visitor's own, or a throw of the mode that notes uncaught exceptions, must find the thread's C++ area made.
static int catch_inside_the_visitor(const void*, size_t, int, int, const char*, size_t) {
  CHECK(try_catch(throw_letter<'V'>, "1V"));
  return 1;
}

static int throw_noting_it_uncaught(const void*, size_t, int, int, const char*, size_t) {
  static const __td descriptor = {1, FN(destroy), "1W:0"};
  __ThrowRecord record;
  char object = 'W';
  __Throw2(&record, &descriptor, &object);
}

TEST(a_walk_on_a_thread_that_has_never_thrown) {
  static _HeapVisitor* const visitors[] = {catch_inside_the_visitor, throw_noting_it_uncaught};
  for (static _HeapVisitor* visitor : visitors) {
    auto walk = [](void*) {
      try_catch([] { _heap_walk(visitor); }, "1W");
      CHECK_TRACE(visitor == catch_inside_the_visitor ? "~V" : "~W");
    };
    CHECK_EQ(HostWaitThread(_beginthread(walk, nullptr, 0, nullptr)), HOST_OK);
  }
}

static int throw_at_the_tenth(const void* a, const void* b) {
  static int comparisons;
  if (++comparisons % 10 == 0) throw_letter<'X'>();
  return *static_cast<const int*>(a) - *static_cast<const int*>(b);
}

static int values[30];

static void see_each_value_once(void*) {
  unsigned seen = 0;
  for (int value : values) seen |= 1u << value;
  CHECK_EQ(seen, (1u << COUNT_OF(values)) - 1);
}

TEST(a_clause_sees_the_whole_array_of_a_sort_that_its_exception_left) {
  for (size_t i = 0; i < COUNT_OF(values); ++i) values[i] = i * 7 % COUNT_OF(values);
  auto sort = [] { qsort(values, COUNT_OF(values), sizeof *values, throw_at_the_tenth); };
  CHECK(try_catch(sort, "1X", see_each_value_once));
  CHECK_TRACE("~X");
}

// So may setlocale, whose lock a locale module's code holds while it runs.
TEST(a_clause_may_switch_the_locale_that_its_exception_left) {
  CHECK(setlocale(LC_ALL, "xx_SB"));
  signal(SIGUSR1, [](int) { throw_letter<'X'>(); });
  auto switch_to_the_leaving_module = [] { setlocale(LC_ALL, "leaving"); };
  CHECK(try_catch(switch_to_the_leaving_module, "1X",
                  [](void*) { CHECK_STR(setlocale(LC_ALL, NULL), "xx_SB"); }));
  CHECK(setlocale(LC_ALL, "C"));
  CHECK_TRACE("~X");
}

TEST(replacement_by_bad_exception) {
  static const __td descriptor = {2, nullptr, "Q2_3std13bad_exception:0,Q2_3std9exception:0"};
  auto replace = [] {
    try_catch(throw_letter<'X'>, "1X", [](void*) {
      __replaceThrowExceptionWithBadException(&descriptor);
      rethrow();
    });
  };
  CHECK(try_catch(replace, "RQ2_3std9exception", [](void* bound) {
    void** table = *static_cast<void***>(bound);
    CHECK(!table[0] && !table[1] && !table[3] && !table[5]);
    CHECK_STR(static_cast<char*>(__BiCall(bound, 0, 0, 0, 0, 0, 0, FN(table[4]))), "bad exception");
    CHECK_STR(static_cast<std::exception*>(bound)->what(), "bad exception");
  }));
  CHECK_TRACE("~X");
}

TEST(a_replacement_that_found_no_memory_is_not_destroyed) {
  CHECK(try_catch(throw_letter<'X'>, "1X", [](void*) { (*__CurrentException())->object = nullptr; }));
  CHECK_TRACE("");
}

static void throw_many(void* count) {
  HostExceptionRegistration* chain = HostThread.chain;
  for (int left = int(count); left; --left) {
    bool good = try_catch([] { with_object('a', throw_letter<'X'>); }, "1X") && !memcmp(trace, "~a~X", 5);
    if (!CHECK(good && HostThread.chain == chain && !*__CurrentException())) return;
    memset(trace, 0, 4);
  }
}

SCENARIO(a_million_throws) {
  __GetThreadArea(0);
  _HeapStats before, after;
  _ustats(_reg_heap, &before);
  throw_many((void*)1000000);
  _ustats(_reg_heap, &after);
  CHECK_EQ(after.used, before.used);
}

TEST(eight_threads_leave_nothing_behind) {
  _HeapStats before, after;
  _ustats(_reg_heap, &before);
  int threads[8];
  for (int& thread : threads) thread = _beginthread(throw_many, nullptr, 65536, (void*)10000);
  for (int thread : threads) CHECK_EQ(HostWaitThread(thread), HOST_OK);
  _ustats(_reg_heap, &after);
  CHECK_EQ(after.used, before.used);
}

static void* refuse_by_throwing(_Heap, size_t*, int*) {
  throw_letter<'G'>();
  return nullptr;
}

static void fill_default_heap() {
  while (malloc(16)) continue;
}

// A thread's first throw makes its area. The thread's default heap cannot give it when it is full, nor when
// the throw comes from its get-more function, which holds the heap.
TEST(a_first_throw_needs_no_memory_of_the_default_heap) {
  static _HeapGetMore* const kinds[] = {nullptr, refuse_by_throwing};
  for (static _HeapGetMore* get_more : kinds) {
    static bool caught;
    HostWaitThread(_beginthread(
        [](void*) {
          alignas(8) static char memory[2][4096];
          _udefault(_ucreate(memory[!get_more], sizeof memory[0], 1, _HEAP_REGULAR, get_more, nullptr));
          caught = try_catch(fill_default_heap, "1G") == bool(get_more) && try_catch(throw_letter<'X'>, "1X");
        },
        nullptr, 65536, nullptr));
    CHECK(caught);
  }
}

static void announce_terminate() {
  std::set_terminate([] { say("global"); });
  std::_set_mt_terminate([] { say(trace), throw_letter<'T'>(); });
}

SCENARIO(uncaught) { announce_terminate(), through_three_frames(); }
SCENARIO(bad_rethrow) { rethrow(); }

// An exception that leaves an exit function ends the process, whatever clause lies beyond exit; one that the
// function catches itself does not.
SCENARIO(throw_out_of_an_exit_function) {
  atexit([] { throw_letter<'X'>(); });
  atexit([] { try_catch(throw_letter<'Y'>, "1Y", [](void*) { say("caught inside"); }); });
  try_catch([] { exit(5); }, "1X", [](void*) { say("escaped"); });
}

// Nor is an exception that leaves a module's start or end for a clause beyond the dynamic linker, whose lock
// it would keep: a load of another thread would wait for ever.
static HostModule thrower;

static void load_thrower() {
  char name[400];
  sprintf(name, "%s\\cxx\\common\\throwing_module.dll", getenv("TEST_BUILD"));
  CHECK_EQ(_SysLoadModule(name, &thrower), 0);
}

static void escaped(void*) { say("escaped"); }

SCENARIO(throw_out_of_a_module_that_starts) {
  _putenv("THROW_AT_START=1");
  try_catch(load_thrower, "1X", escaped);
}

SCENARIO(throw_out_of_a_module_that_is_freed) {
  _putenv("THROW_AT_END=1");
  load_thrower();
  try_catch([] { _SysFreeModule(thrower); }, "1X", escaped);
}

SCENARIO(throw_out_of_a_module_at_the_end) {
  _putenv("THROW_AT_END=1");
  load_thrower();
  try_catch([] { exit(5); }, "1X", escaped);
}

SCENARIO(strict_throw) {
  std::__setUncaughtExceptionFlag(true);
  try_catch(
      [] {
        static const __td descriptor = {1, nullptr, "1X:0"};
        __ThrowRecord record;
        __Throw2(&record, &descriptor, &record);
      },
      "1X");
}

SCENARIO(throwing_destructor) {
  static const __EhTableEntry entry = {0, throw_letter<'X'>, 1};
  try_catch([] { __Invoke__Destructor(&entry, nullptr); }, "1X");
}
