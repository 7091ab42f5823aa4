/*
 * Runs the cases that constructors registered through add_case before main began, and turns failed
 * checks into text on handle 2 and an exit status. Output and the Linux helpers go straight to the
 * kernel through linux_call. The rest are helpers that use up address space, the heap or the
 * system library's memory. These record what they took in static tables, so each needs its
 * counterpart called afterwards, and the heap and library helpers both build on
 * take_address_space.
 */
#include "check.h"

#include <fcntl.h>
#include <io.h>
#include <qel/host.h>
#include <share.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

enum { kMostCases = 128, kMostFailures = 25, kSkipped = 77 };

static struct {
  const char* name;
  void (*run)(void);
  int by_default;
} cases[kMostCases];
static int case_count, failures;
static const char* running = "";

char** test_arguments;

/* The kernel takes the number in eax and the arguments in ebx, ecx and edx, and puts its result in
   eax, which is `number` again. An error comes back as a small negative value, not through errno.
   The memory clobber makes the compiler finish its stores to buffers that the kernel will read. */
long linux_call(long number, long a, long b, long c) {
  __asm__ volatile("int $0x80" : "+a"(number) : "b"(a), "c"(b), "d"(c) : "memory");
  return number;
}

/* Not through the host, which a test may have replaced. */
void say(const char* text) {
  enum { kWrite = 4 };
  linux_call(kWrite, 2, (long)text, strlen(text));
}

void send_linux_signal(int number) {
  enum { kGetPid = 20, kKill = 37 };
  linux_call(kKill, linux_call(kGetPid, 0, 0, 0), number, 0);
}

void make_pipe(int ends[2]) {
  enum { kPipe = 42 };
  linux_call(kPipe, (long)ends, 0, 0);
}

enum { kOpen = 5, kWriteOnly = 1, kNonBlocking = 04000 };

int make_fifo(const char* name) {
  enum { kMknod = 14, kFifo = 010000 };
  return linux_call(kMknod, (long)name, kFifo | 0666, 0);
}

/* Without a reader the non-blocking open fails at once instead of waiting, and there is then
   nothing to close. */
void open_fifo_to_write(const char* name) {
  int end = linux_call(kOpen, (long)name, kWriteOnly | kNonBlocking, 0);
  if (end >= 0) _close(end);
}

/* A check that failed before the skip still counts: the status is then failure, not skipped. */
void skip(const char* reason) {
  say(reason), say("\n");
  exit(failures ? EXIT_FAILURE : kSkipped);
}

/* The upper 32 bits of the state act as a fraction of 2^32 that is scaled by `limit`. An upper
   half of 0x80000000 with limit 10 gives 5; the result stays below the limit, and limit 0 gives 0. */
unsigned random_below(unsigned limit) {
  static unsigned long long state = 1;
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return (state >> 32) * limit >> 32;
}

/* Usable memory is rounded up to at least one page more than `size` fills, and the page after it
   stays uncommitted. With pages of 4096 bytes, size 256 gives base + 3840 and size 0 gives the
   first protected byte itself. The result is only as aligned as `size` is. */
void* before_protected_page(size_t size) {
  size_t usable = (size / HOST_PAGE_SIZE + 1) * HOST_PAGE_SIZE;
  void* base;
  if (HostAllocMem(&base, usable + HOST_PAGE_SIZE, HOST_MEM_READ) ||
      HostSetMem(base, usable, HOST_MEM_COMMIT | HOST_MEM_READ | HOST_MEM_WRITE))
    abort();
  return (char*)base + usable - size;
}

static struct { long address, size; } taken[8192];
static size_t taken_count;

/* This old form of mmap takes one pointer to its six arguments. Pages without access use up
   addresses but can't be touched. Results in the top 4096 values are errors and become 0, which
   ends the caller's loop. */
static long take(long size) {
  enum { kOldMmap = 90, kProtNone = 0, kPrivateAnonymous = 0x22 };
  long arguments[] = {0, size, kProtNone, kPrivateAnonymous, -1, 0};
  long address = linux_call(kOldMmap, (long)arguments, 0, 0);
  return (unsigned long)address < -4096ul ? address : 0;
}

static void give_back(long address, long size) {
  enum { kMunmap = 91 };
  linux_call(kMunmap, address, size, 0);
}

/* Sizes go from 1 GiB down by halves to one page, each taken until it fails, so that ever smaller
   gaps are filled. The room is taken first and given back last, which keeps it in one piece. */
void take_address_space(size_t room) {
  long kept = room ? take(room) : 0;
  for (long size = 1l << 30; size >= HOST_PAGE_SIZE; size /= 2)
    while (taken_count < COUNT_OF(taken) && (taken[taken_count].address = take(size)))
      taken[taken_count++].size = size;
  if (kept) give_back(kept, room);
}

void give_back_address_space(void) {
  while (taken_count) --taken_count, give_back(taken[taken_count].address, taken[taken_count].size);
}

static void* heap_blocks[4096];
static size_t heap_block_count;

/* Blocks start at 64 KiB and halve at each failure; after a failure at 1 byte the size becomes 0
   and the loop ends. */
void fill_the_heap(void) {
  take_address_space(0);
  for (size_t size = 1 << 16; size && heap_block_count < COUNT_OF(heap_blocks);)
    if (!(heap_blocks[heap_block_count] = malloc(size)))
      size /= 2;
    else
      ++heap_block_count;
}

void empty_the_heap(void) {
  while (heap_block_count) free(heap_blocks[--heap_block_count]);
  give_back_address_space();
}

/* The system's library, as the process has mapped it. */
static const char* system_library(void) {
  /* The result points into this buffer. From "/libc.so" the path is followed back to the space
     before it and cut at the end of its line. */
  static char maps[1 << 16], *path;
  int handle = _open("/proc/self/maps", O_RDONLY | O_BINARY), size = 0, count;
  while ((count = _read(handle, maps + size, sizeof maps - 1 - size)) > 0) size += count;
  _close(handle);
  maps[size] = '\0';
  char* name = strstr(maps, "/libc.so");
  if (!name) return "";
  for (path = name; path > maps && path[-1] != ' '; --path) continue;
  name[strcspn(name, "\n")] = '\0';
  return path;
}

static void* (*system_malloc)(size_t);
static void (*system_free)(void*);
static void* system_blocks[100000];
static size_t system_block_count;

void starve_system_library(void) {
  HostModule system;
  /* The library is loaded and searched while there is still address space for that work. */
  CHECK_EQ(HostLoadModule(NULL, 0, system_library(), &system), 0);
  CHECK(HostQueryProcAddr(system, 0, "malloc", (void**)&system_malloc) == 0 &&
        HostQueryProcAddr(system, 0, "free", (void**)&system_free) == 0);
  take_address_space(0);
  for (size_t size = HOST_PAGE_SIZE; size; size /= 2)
    while (system_block_count < COUNT_OF(system_blocks) &&
           (system_blocks[system_block_count] = system_malloc(size)))
      ++system_block_count;
}

void feed_system_library(void) {
  while (system_block_count) system_free(system_blocks[--system_block_count]);
  give_back_address_space();
}

void write_file(const char* name, const void* data, size_t size) {
  int handle = _sopen(name, O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, SH_DENYNO, S_IWRITE);
  CHECK_EQ(_write(handle, data, size), size);
  _close(handle);
}

const char* read_file(const char* name, size_t* size) {
  static char* text;
  int handle = _sopen(name, O_RDONLY | O_BINARY, SH_DENYNO);
  /* A file that does not open is reported as a failed check and then reads as empty. */
  long length = CHECK(handle >= 0) ? _filelength(handle) : 0;
  text = realloc(text, length + 1);
  if (length) CHECK_EQ(_read(handle, text, length), length);
  text[length] = '\0';
  _close(handle);
  if (size) *size = length;
  return text;
}

static void say_number(long long number) {
  char text[24];
  say(_lltoa(number, text, 10));
}

static void begin_failure(const char* what, const char* file, int line) {
  /* The 26th failure ends the process at once, without being reported itself. */
  if (++failures > kMostFailures) _exit(EXIT_FAILURE);
  say(file), say(":"), say_number(line), say(": "), say(running), say(": FAILED: "), say(what);
}

int check_true(int holds, const char* what, const char* file, int line) {
  if (!holds) begin_failure(what, file, line), say("\n");
  return holds;
}

int check_equal(long long actual, long long expected, const char* what, const char* file, int line) {
  if (actual == expected) return 1;
  begin_failure(what, file, line), say(" is "), say_number(actual), say(", not "), say_number(expected),
      say("\n");
  return 0;
}

int check_text(const char* actual, const char* expected, const char* what, const char* file, int line) {
  /* Two null pointers are equal; a null and a text are not, and the null is shown as "(null)". */
  if (actual && expected ? strcmp(actual, expected) == 0 : actual == expected) return 1;
  begin_failure(what, file, line), say(" is \""), say(actual ? actual : "(null)");
  say("\", not \""), say(expected ? expected : "(null)"), say("\"\n");
  return 0;
}

/* The name is kept as a pointer, so it must live as long as the process. */
void add_case(const char* name, void (*run)(void), int by_default) {
  if (case_count == kMostCases) abort();
  cases[case_count].name = name;
  cases[case_count].run = run;
  cases[case_count++].by_default = by_default;
}

int main(int argc, char** argv) {
  int ran = 0;
  test_arguments = argv;
  for (int i = 0; i < case_count; ++i) {
    /* A given name selects a case whether it runs by default or not. */
    if (argc > 1 ? strcmp(argv[1], cases[i].name) != 0 : !cases[i].by_default) continue;
    running = cases[i].name;
    cases[i].run();
    ++ran;
  }
  if (!ran) say("no such test\n");
  return failures || !ran;
}
