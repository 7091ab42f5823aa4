// The operators, the array helpers and the locks.
#include <malloc.h>
#include <new.h>
#include <process.h>
#include <qel/kit.h>
#include <qel/sys.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>

#include "frames.h"

// Puts operator new and delete, the array helpers, the library's locks and the end of the process
// through failures and throws, and checks what each leaves behind. Handlers, destructors and
// deallocators note characters in a shared trace, so a string such as "~b~aF~X" fixes both what
// ran and in which order; CHECK_TRACE also empties the trace for the next step. Code that may
// throw runs inside try_catch, which is given the type to catch as a string. The array tests share
// one static buffer and a letter that selects the element to throw at.
static const char kBadAlloc[] = "RQ2_3std9bad_alloc";
static volatile size_t too_much = 0xF0000000;
static void* volatile result;
static void allocate_too_much() { result = operator new[](too_much); }

TEST(size_zero) {
  CHECK(result = operator new(0));
  CHECK(result = operator new(0, nothrow));
  CHECK(result = operator new[](0, "file", 1, nothrow));
  operator delete[](result, "file", 2);
}

TEST(handlers_run_in_order_when_a_heap_is_full) {
  alignas(8) static char memory[4096];
  _Heap outer = _udefault(_ucreate(memory, sizeof memory, 1, _HEAP_REGULAR, nullptr, nullptr));
  static void* volatile last;
  __GetThreadArea(0);
  while (void* block = operator new(512, nothrow)) last = block;
  // Removing itself keeps a handler from being called for ever. Here 't' frees nothing, so the
  // allocation fails again and 'g' runs, whose freed block lets the third attempt succeed.
  set_new_handler([] { note('g'), operator delete(last), set_new_handler(nullptr); });
  _set_mt_new_handler([] { note('t'), _set_mt_new_handler(nullptr); });
  CHECK(result = operator new(512));
  // Both handlers are gone and the heap is full again, so the result is null.
  CHECK(!(result = operator new(512)));
  _udefault(outer);
  CHECK_TRACE("tg");
}

static size_t bytes_in_use() {
  _HeapStats stats;
  _ustats(_runtime_heap(), &stats);
  return stats.used;
}

TEST(a_failure_gives_up_the_reserve_until_the_next_call) {
  void (*forms[])(size_t) = {
      [](size_t size) { operator delete(result = operator new(size)); },
      [](size_t size) { operator delete(result = operator new(size, "f", 1), "f", 2); }};
  for (auto new_and_delete : forms) {
    static size_t in_handler;
    new_and_delete(1);
    size_t with_reserve = bytes_in_use();
    // A nothrow failure leaves the reserve where it is.
    CHECK(!(result = operator new(too_much, nothrow)));
    CHECK_EQ(bytes_in_use(), with_reserve);

    // The reserve, at least 256 bytes, must already be free when the handler runs, so that the
    // handler has memory to work with.
    set_new_handler([] {
      in_handler = bytes_in_use();
      set_new_handler(nullptr);
    });
    new_and_delete(too_much);
    CHECK(!result && in_handler + 256 <= with_reserve);
    CHECK_EQ(bytes_in_use(), in_handler);
    new_and_delete(1);
    CHECK_EQ(bytes_in_use(), with_reserve);
  }
}

// The call after a failure takes the reserve again, and the caller's default heap, whose get-more function
// may leave by a throw, the block. Other threads still allocate.
TEST(a_throw_while_the_reserve_is_taken) {
  alignas(8) static char memory[4096];
  static void* (*refuse)(_Heap, size_t*, int*) = [](_Heap, size_t*, int*) -> void* {
    throw_letter<'G'>();
    return nullptr;
  };
  // Besides giving up the reserve, this leaves result null, so the last check on result can pass
  // only if the other thread's allocation succeeded.
  CHECK(!(result = operator new(too_much)));
  _Heap outer = _udefault(_ucreate(memory, sizeof memory, 1, _HEAP_REGULAR, refuse, nullptr));
  CHECK(try_catch(
      [] {
        while (malloc(16)) continue;
      },
      "1G"));
  CHECK(try_catch([] { result = operator new(1); }, "1G"));
  _udefault(outer);
  // Would wait for ever if the throw had left a lock taken that operator new needs.
  HostWaitThread(
      _beginthread([](void*) { operator delete(result = operator new(1)); }, nullptr, 65536, nullptr));
  CHECK(result);
  CHECK_TRACE("~G~G");
}

TEST(exception_specifications) {
  __set_new_throws_exception(true);
  CHECK(try_catch(allocate_too_much, kBadAlloc));
  set_new_handler(std::_Nomemory);
  CHECK(!(result = operator new(too_much, nothrow)));
  set_new_handler(throw_letter<'X'>);
  // The handler's X is not in the specification of operator new[], so this function runs and its
  // bad_alloc takes the place of X, which is then destroyed: "u~X".
  std::set_unexpected([] { note('u'), std::_Nomemory(); });
  CHECK(try_catch(allocate_too_much, kBadAlloc));
  CHECK_TRACE("u~X");
}

SCENARIO(unexpected) {
  set_new_handler(throw_letter<'X'>);
  std::set_unexpected(throw_letter<'Y'>);
  try_catch(allocate_too_much, "1Y");
}

// The elements start 8 bytes in, behind the cookie that holds their count. Three one-byte elements
// therefore need 8 + 3 = 11 bytes, the size that allocate and deallocate insist on.
static char storage[16], *const first = storage + 8, fatal;

static void construct(char* element) {
  *element = 'a' + (element - first);
  if (*element == fatal) throw_letter<'X'>();
}

// Throws after noting the destruction, so the element counts as destroyed and must not be
// destroyed again.
static void destroy_or_throw(char* element, int flags) {
  destroy(element, flags);
  if (*element == fatal) throw_letter<'X'>();
}

static void* allocate(size_t bytes) { return bytes == 11 ? storage : nullptr; }
static void deallocate(void* memory, size_t bytes) { note(memory == storage && bytes == 11 ? 'F' : '?'); }

static void new_array() {
  result = __vec__new2(nullptr, 3, 1, 0, 0, 0, FN(construct), FN(destroy), FN(allocate), FN(deallocate));
}

// A count of -1 makes the helper read the count from the cookie.
static void delete_array() { __vec__delete2(first, -1, 1, 0, 0, 0, FN(destroy_or_throw), FN(deallocate)); }

TEST(arrays_clean_up_after_a_throw_at_any_element) {
  for (int i = 0; i < 3; ++i) {
    // Skips the elements that were never built: i = 0 leaves "F~X", i = 1 "~aF~X" and i = 2 the
    // whole string.
    const char* undone = "~b~aF~X" + 4 - 2 * i;
    fatal = 'a' + i;
    CHECK(try_catch(new_array, "1X"));
    CHECK_TRACE(undone);
    CHECK(try_catch([] { __vec__copy(first, "abc", 3, 0, 0, 0, 1, FN(construct), FN(destroy)); }, "1X"));
    // A copy owns no memory, so its trace is the same but for the 'F'.
    CHECK_EQ(strlen(trace), strlen(undone) - 1);
    memset(trace, 0, sizeof trace);
    // Restores the letters for the deletion. The cookie is still the one that new_array wrote
    // before its constructor threw.
    memcpy(first, "abc", 3);
    CHECK(try_catch(delete_array, "1X"));
    CHECK_TRACE("~c~b~aF~X");
  }
  fatal = 0;
  new_array();
  CHECK(result == first);
  // Damages the cookie, after which the deletion must neither destroy nor free anything.
  storage[4] ^= 1;
  delete_array();
  CHECK_TRACE("");
  // The product is 2^32, which wraps to 0 in 32 bits; the helper must return null and not a block
  // that is too small.
  CHECK(!__vec__new2(nullptr, 0x10000, 0x10000, 0, 0, 0, nullptr, FN(destroy), FN(malloc), nullptr));
}

static void debug_deallocate(void* memory, const char* file, unsigned line, size_t bytes) {
  CHECK_STR(file, "file");
  CHECK_EQ(line, 7);
  deallocate(memory, bytes);
}

static void place_array(void* place, __qel_function destructor) {
  result = __vec__new__place(place, 3, 1, 0, 0, 0, FN(construct), destructor);
}

template <int count>
static void debug_delete_array() {
  __vec__debug__delete2(first, "file", 7, 0, 0, 0, count, 1, FN(destroy_or_throw), FN(debug_deallocate));
}

TEST(placed_arrays_and_debug_deletion) {
  place_array(nullptr, FN(destroy));
  CHECK(!result);
  // Wipes the old cookie, so the deletion below depends on the one that the placement writes.
  memset(storage, 0, sizeof storage);
  place_array(storage, nullptr);  // Has a cookie even without a destructor.
  CHECK(result == first);
  debug_delete_array<-1>();
  CHECK_TRACE("~c~b~aF");
  // An explicit count destroys just that many elements, last first, and frees nothing.
  debug_delete_array<2>();
  CHECK_TRACE("~b~a");

  fatal = 'c';
  CHECK(try_catch([] { place_array(storage, FN(destroy)); }, "1X"));
  CHECK_TRACE("~b~a~X");
  CHECK(try_catch(debug_delete_array<-1>, "1X"));
  CHECK_TRACE("~c~b~aF~X");
  fatal = 0;
}

TEST(array_assignment_stops_at_a_throw) {
  // Elements are two bytes wide and assign copies the first, so the dots show that the helper
  // itself copies nothing.
  static char letters[] = "a.b.c.";
  static void (*assign)(char*, const char*) = [](char* to, const char* from) {
    if (*from == '!') throw_letter<'X'>();
    *to = *from;
  };
  CHECK(__vec__assign(letters, "d-e-f-", 2, 0, 0, 0, 2, FN(assign)) == letters);
  CHECK_STR(letters, "d.e.c.");
  // The second element throws before it is written: 'g' stays assigned, 'e' and 'c' keep their
  // values, and nothing is undone.
  CHECK(try_catch([] { __vec__assign(letters, "g-!-i-", 3, 0, 0, 0, 2, FN(assign)); }, "1X"));
  CHECK_STR(letters, "g.e.c.");
  CHECK_TRACE("~X");
}

TEST(locks_nest_and_exclude) {
  static volatile int count;
  auto work = [](void*) {
    for (int i = 0; i < 5000; ++i) {
      // Taking the same lock twice on one thread must not block. The increment is not atomic, so a
      // lock that failed to exclude could lose counts from the 4 * 5000.
      std::_Lockit outer(2), inner(2);
      count = count + 1;
    }
  };
  int threads[4];
  for (int& thread : threads) thread = _beginthread(work, nullptr, 65536, nullptr);
  for (int thread : threads) HostWaitThread(thread);
  CHECK_EQ(count, 20000);
}

TEST(mutex_ownership) {
  static HostMutexSem mutex;
  HostCreateMutexSem(&mutex, true);
  HostWaitThread(_beginthread(
      [](void*) {
        CHECK_EQ(HostRequestMutexSem(mutex, 10), HOST_ERROR_TIMEOUT);
        CHECK_EQ(HostReleaseMutexSem(mutex), HOST_ERROR_NOT_OWNER);
      },
      nullptr, 65536, nullptr));
  CHECK_EQ(HostReleaseMutexSem(mutex), HOST_OK);
  // This thread ends while it owns the mutex, which the next request reports as abandoned.
  HostWaitThread(_beginthread([](void*) { HostRequestMutexSem(mutex, -1); }, nullptr, 65536, nullptr));
  CHECK_EQ(HostRequestMutexSem(mutex, -1), HOST_ERROR_ABANDONED);
  CHECK_EQ(HostCloseMutexSem(mutex), HOST_ERROR_SEM_BUSY);
}

struct Base {
  virtual void pure() = 0;
  ~Base() {
    say("destroyed");
    // In this destructor the object is a Base again, so the call finds the pure function and not
    // Derived's. The volatile pointer keeps the compiler from settling the call early.
    Base* volatile self = this;
    self->pure();
  }
};

struct Derived : Base {
  void pure() override;
};

void Derived::pure() {}

SCENARIO(static_objects_and_pure_call) { static Derived object; }

static volatile int holding;

static int stay(const void*, size_t, int, int, const char*, size_t) {
  // Set from inside the walk, so whoever sees it knows that the heap is held.
  holding = 1;
  return _SysSleep(1000000);
}

// The end stops the thread that holds the heap, and the library's exit list still frees what it kept.
SCENARIO(end_while_the_heap_is_held) {
  printf("written before the end\n");
  _beginthread([](void*) { _heap_walk(stay); }, nullptr, 0, nullptr);
  while (!holding) _SysSleep(1);
  raise(SIGTERM);
}

// A call whose default heap is the program's own takes the reserve all the same, and neither the next failure
// nor the end finds it in that heap, which the program may have destroyed and whose memory it may have put to
// other uses.
SCENARIO(reserve_in_a_heap_that_is_gone) {
  alignas(8) static char memory[16384];
  // Drops the reserve, so that the next successful operator new has to take it while own is the
  // default heap.
  CHECK(!(result = operator new(too_much)));
  _Heap own = _ucreate(memory, sizeof memory, 1, _HEAP_REGULAR, nullptr, nullptr);
  _Heap outer = _udefault(own);
  delete new int;
  operator delete(operator new(4, "file", 1), "file", 1);
  _udefault(outer);
  CHECK_EQ(_udestroy(own, 1), 0);
  // Overwrites the destroyed heap, so that a reserve wrongly kept there would be found damaged by
  // the failures below.
  memset(memory, 0x5A, sizeof memory);
  CHECK(!(result = operator new(too_much)));
  CHECK(!(result = operator new(too_much, "file", 2)));
  operator delete(result = operator new(1));
  CHECK(result);
  printf("written before the end\n");
}
