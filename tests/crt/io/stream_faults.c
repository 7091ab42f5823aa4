/* Streams on a host that fails. */
#include <io.h>
#include <process.h>
#include <qel/sys.h>
#include <setjmp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "check.h"

static unsigned disk_room = -1;
static volatile int ctrl_c_in_writes, writing;

HostError HostWrite(HostHandle handle, const void* data, unsigned size, unsigned* count) {
  enum { kWrite = 4 };
  if (handle > 2) {
    if (size > disk_room) size = disk_room;
    disk_room -= size;
  }
  writing = 1;
  if (ctrl_c_in_writes) send_linux_signal(LINUX_CTRL_C);
  *count = linux_call(kWrite, handle, (long)data, size);
  writing = 0;
  return HOST_OK;
}

static volatile int ctrl_c_after_reads;

HostError HostRead(HostHandle handle, void* buffer, unsigned size, unsigned* count) {
  static HostError (*real)(HostHandle, void*, unsigned, unsigned*);
  if (!real) {
    HostModule host;
    HostLoadModule(NULL, 0, "libqelhost.so", &host);
    HostQueryProcAddr(host, 0, "HostRead", (void**)&real);
  }
  HostError error = real(handle, buffer, size, count);
  if (ctrl_c_after_reads) send_linux_signal(LINUX_CTRL_C);
  return error;
}

static int disk_was_full(FILE* stream) {
  return CHECK_EQ(errno, ERT_HOSTERR) && CHECK_EQ(_doserrno, HOST_ERROR_DISK_FULL) && CHECK(ferror(stream));
}

/* Whoever goes on from the count that fwrite gave must end up with every byte once, also when the disk fills
 * between the CR and the LF of a line end. */
TEST(a_short_write_counts_what_reached_the_file) {
  static const char data[] = "ab\ncdefghij\nklmnopqr", text[] = "ab\r\ncdefghij\r\nklmnopqr";
  enum { kSize = sizeof data - 1 };
  for (int kind = _IOFBF; kind <= _IONBF; ++kind)
    for (unsigned room = 0; room < 16; ++room)
      for (int binary = 0; binary < 2; ++binary) {
        FILE* stream = fopen("file", binary ? "wb" : "w");
        setvbuf(stream, NULL, kind, 4);
        fwrite(data, 1, room > 0, stream);
        disk_room = room - (kind == _IONBF && room);
        size_t done = room > 0;
        done += fwrite(data + done, 1, kSize - done, stream);
        disk_was_full(stream);
        disk_room = -1;
        clearerr(stream);
        fwrite(data + done, 1, kSize - done, stream);
        fclose(stream);
        CHECK_STR(read_file("file", NULL), binary ? data : text);
      }
}

TEST(a_full_disk_is_reported) {
  FILE* stream = fopen("file", "wb");
  setbuf(stream, NULL);
  disk_room = 29;
  CHECK_EQ(fwrite("ten items of three bytes each.", 3, 10, stream), 9);
  clearerr(stream);
  disk_room = 1;
  CHECK(fputs("half", stream) == EOF && disk_was_full(stream));
  clearerr(stream);
  disk_room = 5000;
  CHECK(fseek(stream, 10000, SEEK_SET) && disk_was_full(stream));
  clearerr(stream);
  CHECK_EQ(ftell(stream), 30 + 4096);

  freopen("", "w", stream);
  fputs("lost", stream);
  CHECK(fclose(stream) == EOF && disk_was_full(stream));
  disk_room = -1;
  clearerr(stream);
  CHECK_EQ(fclose(stream), 0);
  CHECK_STR(read_file("file", NULL), "");
}

static int host_had_no_memory(FILE* stream) {
  return CHECK_EQ(errno, ERT_HOSTERR) && CHECK_EQ(_doserrno, HOST_ERROR_NO_MEMORY) && CHECK(ferror(stream));
}

struct TextStreams {
  FILE *reader, *writer;
};

/* A thread translates line ends through a buffer of its own, which it gets from the host at the first need.
 * Without it a transfer fails as it would if the host refused it, and what the failed flush held is lost as
 * to a full disk. */
static void translate_without_room(void* argument) {
  const struct TextStreams* streams = argument;
  char text[8] = "";
  errno = 0;  // the thread's record
  take_address_space(0);
  size_t read = fread(text, 1, 7, streams->reader);
  int read_failed = host_had_no_memory(streams->reader);
  int put = fputs("lost\n", streams->writer), flushed = fflush(streams->writer);
  int flush_failed = host_had_no_memory(streams->writer);
  give_back_address_space();
  CHECK(read == 0 && read_failed && put >= 0 && flushed == EOF && flush_failed);
  clearerr(streams->reader);
  clearerr(streams->writer);
  CHECK(fread(text, 1, 7, streams->reader) == 7 && strcmp(text, "one\ntwo") == 0);
  CHECK(fputs("two\n", streams->writer) >= 0 && fflush(streams->writer) == 0);
}

TEST(a_thread_without_room_to_translate_text_fails_its_transfers) {
  write_file("input", "one\r\ntwo\r\n", 10);
  struct TextStreams streams = {fopen("input", "r"), fopen("output", "w")};
  setbuf(streams.reader, NULL);
  fputs("one\n", streams.writer);
  fflush(streams.writer);
  _SysWaitThread(_beginthread(translate_without_room, NULL, 0, &streams));
  fclose(streams.reader);
  fclose(streams.writer);
  CHECK_STR(read_file("output", NULL), "one\r\ntwo\r\n");
}

static char snatched[FILENAME_MAX];

/* Calls every name free, and then takes the first one itself. */
HostError HostQueryPathInfo(const char* name, unsigned level, void* buffer, unsigned size) {
  if (level == HOST_INFO_FULL_NAME) {
    strncpy(buffer, name, size);
    return HOST_OK;
  }
  if (!*snatched) write_file(strcpy(snatched, name), "theirs", 6);
  return HOST_ERROR_FILE_NOT_FOUND;
}

TEST(tmpfile_leaves_a_name_to_whoever_is_quicker) {
  _putenv("TMP=");
  FILE* stream = tmpfile();
  CHECK(stream && fclose(stream) == 0 && strstr(snatched, ".CTF"));
  CHECK_STR(read_file(snatched, NULL), "theirs");
}

static volatile int interrupts;
static void count_interrupt(int number) { interrupts += number == SIGINT; }

static void interrupt_soon(void* unused) {
  (void)unused;
  _SysSleep(500);
  send_linux_signal(LINUX_CTRL_C);
}

TEST(a_signal_ends_a_blocked_read) {
  int ends[2];
  make_pipe(ends);
  FILE* stream = _fdopen(ends[0], "r");
  signal(SIGINT, count_interrupt);
  _beginthread(interrupt_soon, NULL, 65536, NULL);
  CHECK_FAILS(fgetc(stream), EOF, ERT_HOSTERR);
  CHECK(_doserrno == HOST_ERROR_INTERRUPTED && ferror(stream) && interrupts == 1);
  clearerr(stream);
  _write(ends[1], "x", 1);
  CHECK_EQ(fgetc(stream), 'x');
}

enum { kBytesUnderFire = 100 };
static int fired_ends[2];

static void write_then_interrupt(void* unused) {
  (void)unused;
  for (int i = 0; i < kBytesUnderFire; ++i) {
    _SysSleep(2);
    _write(fired_ends[1], "x", 1);
    send_linux_signal(LINUX_CTRL_C);
  }
  _SysSleep(200);
  _write(fired_ends[1], "!", 1);
}

static void count_and_rearm(int number) {
  interrupts += number == SIGINT;
  signal(SIGINT, count_and_rearm);
}

/* A Ctrl-C right behind the byte that wakes a blocked read mostly reaches the reader as the read comes back.
 * The read may still fail, but the byte must come all the same, then or at the next read. */
TEST(a_signal_that_comes_with_the_bytes_leaves_them_to_the_reader) {
  make_pipe(fired_ends);
  FILE* stream = _fdopen(fired_ends[0], "rb");
  setvbuf(stream, NULL, _IONBF, 0);
  signal(SIGINT, count_and_rearm);
  interrupts = 0;
  _beginthread(write_then_interrupt, NULL, 65536, NULL);
  int bytes = 0, c;
  while ((c = fgetc(stream)) != '!') {
    bytes += c == 'x';
    clearerr(stream);
  }
  CHECK_EQ(bytes, kBytesUnderFire);
  CHECK(interrupts > 0);
  signal(SIGINT, SIG_DFL);
  fclose(stream);
  _close(fired_ends[1]);
}

/* A file's read cannot block, and the bytes that it has taken must reach the reader. */
TEST(a_signal_during_a_read_from_a_file_waits_for_its_end) {
  write_file("file", "ab", 2);
  FILE* stream = fopen("file", "r");
  signal(SIGINT, count_interrupt);
  interrupts = 0;
  ctrl_c_after_reads = 1;
  int first = fgetc(stream);
  ctrl_c_after_reads = 0;
  CHECK(first == 'a' && !ferror(stream) && interrupts == 1);
  CHECK_EQ(fgetc(stream), 'b');
  fclose(stream);
}

/* A handler that jumps out of a call on a stream must find the stream usable afterwards. */
static jmp_buf recovery;
static volatile int wrote_while_handled, finished;

static void note_and_jump(int number) {
  (void)number;
  wrote_while_handled = writing;
  longjmp(recovery, 1);
}

static void print_more(void* stream) { finished = fprintf(stream, "%s", "more") == 4 && fclose(stream) == 0; }

static void read_more(void* stream) {
  int value = 0, ended_by_signal = ferror(stream) != 0;
  clearerr(stream);
  finished = ended_by_signal && fscanf(stream, "%d", &value) == 1 && value == 7;
}

/* The call on the stream from another thread, which would wait for ever on a lock left behind. */
static int goes_on(void (*call)(void*), FILE* stream) {
  finished = 0;
  _beginthread(call, NULL, 65536, stream);
  for (int i = 0; i < 500 && !finished; ++i) _SysSleep(10);
  return CHECK(finished);
}

TEST(a_signal_during_formatted_output_waits_for_its_end) {
  static FILE* volatile stream;
  stream = fopen("file", "w");
  setvbuf(stream, NULL, _IONBF, 0);
  signal(SIGINT, note_and_jump);
  if (!setjmp(recovery)) {
    ctrl_c_in_writes = 1;
    fprintf(stream, "%d %s", 42, "words");
  }
  ctrl_c_in_writes = 0;
  CHECK(!wrote_while_handled);
  if (goes_on(print_more, stream)) CHECK_STR(read_file("file", NULL), "42 wordsmore");
}

TEST(a_signal_during_formatted_input_ends_it) {
  int ends[2];
  static FILE* volatile stream;
  make_pipe(ends);
  stream = _fdopen(ends[0], "r");
  signal(SIGINT, note_and_jump);
  _beginthread(interrupt_soon, NULL, 65536, NULL);
  int value;
  if (!setjmp(recovery)) fscanf(stream, "%d", &value);
  _write(ends[1], "7 ", 2);
  goes_on(read_more, stream);
}
