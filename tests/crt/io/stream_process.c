/* The standard streams, threads, and the end of the process. */
#include <fcntl.h>
#include <io.h>
#include <malloc.h>
#include <process.h>
#include <qel/runtime.h>
#include <qel/sys.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "check.h"

enum { kThreads = 4, kLines = 2000, kLineSize = 71 };

static FILE* shared;

static int start(void (*function)(void*), void* argument) {
  return _beginthread(function, NULL, 65536, argument);
}

static void write_lines(void* letter) {
  char line[kLineSize + 1] = {[kLineSize - 1] = '\n'};
  memset(line, *(char*)letter, kLineSize - 1);
  for (int i = 0; i < kLines; ++i) i % 2 ? (size_t)fputs(line, shared) : fwrite(line, kLineSize, 1, shared);
}

TEST(threads_never_tear_a_line) {
  static const char* const modes[] = {"w+", "w+,type=memory"};
  for (size_t i = 0; i < COUNT_OF(modes); ++i) {
    int threads[kThreads], lines = 0;
    shared = fopen("lines", modes[i]);
    for (int j = 0; j < kThreads; ++j) threads[j] = start(write_lines, &"abcd"[j]);
    for (int j = 0; j < kThreads; ++j) _SysWaitThread(threads[j]);
    rewind(shared);
    for (char line[200]; fgets(line, sizeof line, shared); ++lines)
      if (!CHECK(strlen(line) == kLineSize && memcmp(line, line + 1, kLineSize - 2) == 0)) break;
    CHECK_EQ(lines, kThreads * kLines);
    fclose(shared);
  }
}

SCENARIO(redirected) {
  char line[16];
  write_file("input", "one\r\ntwo\r\n", 10);
  CHECK_FAILS(freopen("", "wb", stdin), NULL, ERT_BADMODE);
  CHECK(freopen("input", "r", stdin) == stdin && _fileno(stdin) == 0);
  CHECK_STR(gets(line), "one");
  CHECK_EQ(getchar(), 't');

  int original = _dup(1);
  CHECK(freopen("output", "w", stdout) == stdout && puts("puts") == 5 && fflush(stdout) == 0);
  _write(1, "handle\n", 7);
  _dup2(original, 1);
  CHECK_STR(read_file("output", NULL), "puts\r\nhandle\r\n");
}

SCENARIO(made_binary) {
  long start = _tell(1);
  puts("text");
  CHECK(freopen("", "wb", stdout) == stdout && puts("binary") == 7);
  _CRT_init();
  _CRT_term();
  CHECK_EQ(_tell(1) - start, strlen("text\r\nbinary\n"));
}

/* A standard stream keeps what it takes while a heap of the program's own is the default: its names and the
   buffers of a reopening and of setvbuf. */
SCENARIO(standard_streams_outlive_the_default_heap) {
  static _Alignas(16) char memory[16384];
  char line[8];
  write_file("input", "read\n", 5);
  _Heap own = _ucreate(memory, sizeof memory, 1, _HEAP_REGULAR, NULL, NULL), outer = _udefault(own);
  CHECK(freopen("input", "r", stdin) == stdin && freopen("", "w", stdout) == stdout);
  CHECK_EQ(setvbuf(stdout, NULL, _IOFBF, 64), 0);
  _udefault(outer);
  CHECK_EQ(_udestroy(own, 1), 0);
  memset(memory, 0x5A, sizeof memory);
  CHECK(fgets(line, sizeof line, stdin) && freopen("", "rb", stdin) == stdin);
  printf("%.4s|", line);
  printf("%.4s", fgets(line, sizeof line, stdin));
}

/* Standard input from a file, read in text mode and then in binary. */
SCENARIO(switched_to_binary) {
  char rest[16];
  CHECK_EQ(getchar(), 'o');
  CHECK(freopen("", "rb", stdin) == stdin);
  CHECK_EQ(fread(rest, 1, sizeof rest, stdin), 9);
  CHECK(memcmp(rest, "ne\r\ntwo\r\n", 9) == 0);
}

TEST(a_switch_of_mode_keeps_the_input_read_ahead) {
  int original = _dup(0), input;
  write_file("input", "one\r\ntwo\r\n", 10);
  _dup2(input = _open("input", O_RDONLY | O_BINARY), 0);
  _close(input);
  CHECK_EQ(_spawnl(P_WAIT, test_arguments[0], test_arguments[0], "switched_to_binary", NULL), 0);
  _dup2(original, 0);
  _close(original);
}

SCENARIO(closed) {
  int original = _dup(1);
  puts("before");
  CHECK_EQ(fclose(stdout), 0);
  FILE* heir = fopen("heir", "w");
  CHECK_EQ(_fileno(heir), 1);
  int harmless = puts("lost") == EOF && putchar('x') == EOF && fclose(stdout) == EOF && fflush(NULL) == 0 &&
                 _fileno(stdout) == -1 && freopen("revived", "w", stdout) && puts("again") == 6 &&
                 fclose(stdout) == 0 && fputs("heir", heir) == 4 && fclose(heir) == 0;
  _dup2(original, 1);
  CHECK(harmless);
  CHECK_STR(read_file("heir", NULL), "heir");
  CHECK_STR(read_file("revived", NULL), "again\r\n");
  fclose(stdin);
}

SCENARIO(error_text) {
  errno = ERT_HOSTERR;
  _doserrno = 1234;
  perror("prefix");
  _exit(0);
}

/* Leaves output waiting in a stream that is older than the troubled ones. */
static void leave_output(void) { fputs("written at the end\n", _fdopen(_dup(1), "w")); }

SCENARIO(one_bad_stream) {
  leave_output();
  FILE* bad = fopen("/dev/full", "w");
  fputc('x', bad);
  CHECK_EQ(_fcloseall(), -1);
  clearerr(bad);
  fputc('x', bad);
}

static void keep_writing(void* unused) {
  for ((void)unused;;) fputs("line\n", stdout);
}
static void keep_putting(void* unused) {
  for ((void)unused;;) fputc('x', stdout);
}
static void keep_getting(void* stream) {
  while (fgetc(stream) != EOF) continue;
}
static void read_from(void* stream) { fgetc(stream); }

/* One call that never ends. A writer stopped between two calls would leave output for the full pipe, and
   the end of the process would wait for a reader. */
static void write_to(void* stream) {
  static char more_than_a_pipe_holds[2 << 20];
  fwrite(more_than_a_pipe_holds, sizeof more_than_a_pipe_holds, 1, stream);
}

static void flush_all(void* none) { fflush(none); }

SCENARIO(busy_threads) {
  freopen("/dev/null", "w", stdout);
  fputs("written at the end", stderr);
  FILE* zeros = fopen("/dev/zero", "rb");
  for (int i = 0; i < kThreads; ++i)
    start(keep_writing, NULL), start(keep_putting, NULL), start(keep_getting, zeros);
  _SysSleep(100);
}

/* The last thread waits for a stream's lock with the list's in its hand. */
SCENARIO(blocked_threads) {
  int silent[2], unread[2];
  make_pipe(silent);
  make_pipe(unread);
  _dup2(silent[0], 0);
  leave_output();
  start(read_from, stdin);
  start(write_to, _fdopen(unread[1], "w"));
  _read(unread[0], &(char){0}, 1); /* the writer has the lock now */
  start(flush_all, NULL);
  _SysSleep(100);
  puts("and so is this");
}
