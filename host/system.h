// What every group of services needs in order to talk to Linux safely.
//
// A handler for an asynchronous signal may jump out of whatever it interrupted, so host code is one of
// two kinds. Work that uses the system library or the host's own tables runs inside a SystemScope, which
// holds such signals back. Anything that may block is a bare system_call() outside every scope, with
// nothing left half done around it.
#pragma once

#include <pthread.h>
#include <qel/host.h>
#include <stdint.h>
#include <sys/syscall.h>

#pragma GCC visibility push(hidden)

// Gives the kernel's result: a negated error number on failure. The system's errno is not touched.
extern "C" long raw_system_call(long number, long, long, long, long, long);
// The same for a read, which also stores the result through `result` the moment the kernel is back.
extern "C" long raw_read(long number, long handle, void* data, unsigned size, unsigned* result);
extern "C" const char raw_read_back[], raw_read_kept[], raw_system_call_end[];
extern "C" uintptr_t kernel_entry;  // what raw_system_call calls

// Whether the interrupted thread is inside raw_system_call or raw_read, and so waiting for the kernel or
// about to.
bool waits_for_kernel(const HostContext& context);
// Whether it is back from a read that took bytes, and has not yet stored their count.
bool holds_read_bytes(const HostContext& context);

template <class A = long, class B = long, class C = long, class D = long, class E = long>
long system_call(long number, A a = 0, B b = 0, C c = 0, D d = 0, E e = 0) {
  static_assert(sizeof a <= sizeof(long) && sizeof b <= sizeof(long) && sizeof c <= sizeof(long));
  return raw_system_call(number, (long)a, (long)b, (long)c, (long)d, (long)e);
}

HostError host_error(int linux_error);
HostError last_error();  // of the system library's errno
inline HostError host_result(long kernel_result) {
  return kernel_result < 0 ? host_error(-kernel_result) : HOST_OK;
}

// Holds asynchronous signals back and, when given a mutex, owns it.
class SystemScope {
 public:
  explicit SystemScope(pthread_mutex_t* mutex = nullptr);
  SystemScope(const SystemScope&) = delete;
  ~SystemScope();

 private:
  pthread_mutex_t* mutex_;
};

// The line of /proc/self/maps that holds an address: where it starts and ends, and its access letters, such
// as "r-xp". HOST_ERROR_BAD_ADDRESS when no line does. Uses the system library.
struct Mapping {
  uintptr_t start, end;
  char access[5];
};
HostError find_mapping(uintptr_t address, Mapping& mapping);

// A copy that children do not inherit, numbered out of the way of the program's own handles; or -1. The
// program's calls to close a handle or to duplicate onto one refuse it as they refuse a handle that is not
// open: else a program that closes every number it did not open would take the host's descriptor, and the
// host would later close whatever file the program had opened under that number since.
int private_copy(int descriptor);
// The same, and closes the original.
int make_private(int descriptor);
bool is_private(int descriptor);
void close_private(int descriptor);

// Milliseconds on the monotonic clock.
uint64_t now_ms();

// A futex word that other processes map as well needs the kernel's slower, shared kind.
enum class Futex { kPrivate, kShared };

// A moment to stop waiting at.
class Deadline {
 public:
  explicit Deadline(int64_t milliseconds)
      : end_(milliseconds < 0 ? kNever : now_ns() + milliseconds * kNsPerMs) {}

  // Sleeps while `word` holds `value`; may return early. False once the deadline has passed.
  bool wait(const unsigned& word, unsigned value, Futex kind = Futex::kPrivate) const;

 private:
  static constexpr int64_t kNever = -1, kNsPerMs = 1'000'000;
  static int64_t now_ns();
  int64_t end_;
};

void wake_all(const unsigned& word, Futex kind = Futex::kPrivate);
void wake_one(const unsigned& word, Futex kind = Futex::kPrivate);

template <class T>
T load(const T& shared) {
  return __atomic_load_n(&shared, __ATOMIC_SEQ_CST);
}

template <class T, class V>
void store(T& shared, V value) {
  __atomic_store_n(&shared, value, __ATOMIC_SEQ_CST);
}

// Spins for `done` to hold, about 25 us on the processors we measured, before the caller sleeps on a
// futex: a wait that ends here costs neither side a system call, and a sleep and its wake-up cost more.
// Gives the last value of `done()`.
template <class Condition>
bool spin_until(Condition done) {
  constexpr unsigned kSpins = 1000;
  for (unsigned spin = 0; spin < kSpins; ++spin) {
    if (done()) return true;
    __builtin_ia32_pause();
  }
  return done();
}

// Start-up reads and writes text with these loops rather than the system library's functions, each of which
// lies on a page that the process would otherwise fault in at every start.
inline size_t length_of(const char* text) {
  const char* end = text;
  while (*end) ++end;
  return end - text;
}

// Gives the end of the copy, where its zero is.
inline char* copy_text(char* out, const char* text) {
  while ((*out = *text++)) ++out;
  return out;
}

inline bool begins_with(const char* text, const char* start) {
  while (*start)
    if (*text++ != *start++) return false;
  return true;
}

#pragma GCC visibility pop
