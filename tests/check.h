/* The test harness. It reports through bare handles, so that it works whatever else is broken.
 *
 * Without arguments a program runs its TESTs in order. Given a name, it runs that one TEST or SCENARIO; a
 * SCENARIO is for what ends the process or needs a fresh one. A failed check is reported and the test goes
 * on.
 */
#ifndef CHECK_H
#define CHECK_H

#include <errno.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CASE_(name, by_default)                                                                           \
  static void case_##name(void);                                                                          \
  __attribute__((constructor)) static void add_##name(void) { add_case(#name, case_##name, by_default); } \
  static void case_##name(void)
#define TEST(name) CASE_(name, 1)
#define SCENARIO(name) CASE_(name, 0)

/* Each gives whether it held. */
#define CHECK(condition) check_true(!!(condition), #condition, __FILE__, __LINE__)
#define CHECK_EQ(actual, expected) \
  check_equal((long long)(actual), (long long)(expected), #actual, __FILE__, __LINE__)
#define CHECK_STR(actual, expected) check_text(actual, expected, #actual, __FILE__, __LINE__)
/* The call gives `result` and sets errno to `error`. */
#define CHECK_FAILS(call, result, error) \
  (errno = 0, CHECK((call) == (result)) && check_equal(errno, error, "errno of " #call, __FILE__, __LINE__))

#define COUNT_OF(array) (sizeof(array) / sizeof *(array))

extern char** test_arguments; /* argv */

void say(const char* text);
/* Ends the process with the status that CTest shows as "skipped". */
__attribute__((noreturn)) void skip(const char* reason);
/* The same sequence in every run. */
unsigned random_below(unsigned limit);
/* Fresh memory that ends where a protected page begins. */
void* before_protected_page(size_t size);
/* Takes every free page of the address space behind the host's back until give_back_address_space, but for
 * `room` bytes (0 for none), which stay free in one piece. */
void take_address_space(size_t room);
void give_back_address_space(void);
/* Takes the address space and then all that malloc can give, until empty_the_heap. */
void fill_the_heap(void);
void empty_the_heap(void);
/* Takes the address space and then all that the system's library can allocate, on which the host does its
 * work, until feed_system_library. */
void starve_system_library(void);
void feed_system_library(void);
/* Sends the calling process a Linux signal. */
enum { LINUX_CTRL_C = 2, LINUX_CTRL_BREAK = 3, LINUX_KILL = 15 };
void send_linux_signal(int number);
/* For what the host has no service for. */
long linux_call(long number, long a, long b, long c);
/* A Linux pipe, for which the host has no service: `ends[0]` reads and `ends[1]` writes. */
void make_pipe(int ends[2]);
/* A named pipe, 0 when made; and a writer that comes and goes at once, which lets a reader go that waits for
   one in its open. */
int make_fifo(const char* name);
void open_fifo_to_write(const char* name);
void write_file(const char* name, const void* data, size_t size);
/* The file's bytes and a terminator, valid until the next call. `size` may be null. */
const char* read_file(const char* name, size_t* size);

void add_case(const char* name, void (*run)(void), int by_default);
int check_true(int holds, const char* what, const char* file, int line);
int check_equal(long long actual, long long expected, const char* what, const char* file, int line);
int check_text(const char* actual, const char* expected, const char* what, const char* file, int line);

#ifdef __cplusplus
}
#endif

#endif
