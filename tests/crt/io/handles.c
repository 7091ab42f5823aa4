/*
 * Exercises file handles by number: opening and sharing, text translation, positions and sizes,
 * pipes, devices and the limit on their number. Most tests write a small file, open it in some
 * mode, and compare what reads, writes and flags give with the stored bytes. HostClose below
 * replaces the host's close for the whole program, and the static reopen_as switches it from plain
 * closing to a staged failure, so it must be NULL again before the next ordinary close. The race
 * test shares two counters with its threads, which keep both sides in step.
 */
#include <fcntl.h>
#include <process.h>
#include <qel/sys.h>
#include <share.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "check.h"

/* The terminator is not written, so the file holds just the characters of the text. */
static void write_text(const char* name, const char* text) { write_file(name, text, strlen(text)); }

/* Everything that reads of `step` bytes deliver. Closes the handle. */
static const char* read_all(int handle, unsigned step) {
  /* The result lasts until the next call, and the text together with one more read of step bytes
     has to fit in 64. */
  static char text[64];
  int length = 0;
  /* Stops at the end, where count is 0, and also at an error, where the failed CHECK ends the loop
     instead of adding -1 to the length. */
  for (int count; (count = _read(handle, text + length, step)) && CHECK(count > 0);) length += count;
  text[length] = '\0';
  /* The end must last: a further read may not deliver what lies behind a Ctrl-Z. */
  CHECK_EQ(_read(handle, text + length, step), 0);
  _close(handle);
  return text;
}

/* The text is written before anybody reads, so it must fit the pipe's own buffer. Closing the
   writing end lets the reader meet an end instead of waiting. */
static int pipe_holding(const char* text) {
  int ends[2];
  make_pipe(ends);
  _write(ends[1], text, strlen(text));
  _close(ends[1]);
  CHECK_EQ(_setmode(ends[0], O_TEXT), O_BINARY);
  return ends[0];
}

/* Stands in for the host's close. Given a name, it plays a close that fails for a number that another
 * thread has meanwhile opened a file under, in binary mode. */
enum { kLinuxClose = 6 };
static const char* reopen_as;
static int reopened = -1;
HostError HostClose(HostHandle handle) {
  long result = linux_call(kLinuxClose, handle, 0, 0);
  if (!reopen_as) return result ? HOST_ERROR_BAD_HANDLE : HOST_OK;
  /* The number has just been freed and Linux hands out the lowest free one, so the new file gets
     the number whose close is then reported as failed. */
  reopened = _open(reopen_as, O_CREAT | O_RDWR | O_BINARY, S_IREAD | S_IWRITE);
  return HOST_ERROR_BAD_HANDLE;
}

TEST(a_failed_close_leaves_the_next_handle_of_that_number_alone) {
  int text = _open("text", O_CREAT | O_RDWR | O_TEXT, S_IREAD | S_IWRITE);
  reopen_as = "binary";
  CHECK_FAILS(_close(text), -1, EBADF);
  reopen_as = NULL;
  CHECK_EQ(reopened, text);
  /* One byte in the file shows that the new handle kept its binary mode. Had the failed close left
     or changed the flags for text, the newline would be stored as two. */
  CHECK_EQ(_write(reopened, "\n", 1), 1);
  _close(reopened);
  size_t size;
  read_file("binary", &size);
  CHECK_EQ(size, 1);
}

TEST(opening_reports_why_it_fails) {
  static const struct {
    const char* name;
    int flags, share, permissions, error;
  } cases[] = {
      {"old", O_RDONLY | O_TRUNC, SH_DENYNO, 0, EINVAL},
      {"old", 3, SH_DENYNO, 0, EINVAL},
      {"old", O_RDONLY, 0x50, 0, EINVAL},
      {"old", O_RDONLY | O_TEXT | O_BINARY, SH_DENYNO, 0, EINVAL},
      {"new", O_RDWR | O_CREAT, SH_DENYNO, 0, EINVAL},
      {"", O_RDONLY, SH_DENYNO, 0, ENOENT},
      {"new", O_RDWR | O_TRUNC, SH_DENYNO, 0, ENOENT},
      {"nowhere/new", O_RDWR | O_CREAT, SH_DENYNO, S_IWRITE, ENOENT},
      {"OLD", O_RDWR | O_CREAT | O_EXCL, SH_DENYNO, S_IWRITE, EEXIST},
      {".", O_RDONLY, SH_DENYNO, 0, EACCES},
      {"old", O_WRONLY | O_TRUNC, SH_DENYNO, 0, EACCES},
  };
  /* The file is made read-only, yet the handle that creates it may still write. That is why the
     last row, which asks to write and truncate, gives EACCES. */
  int handle = _creat("old", S_IREAD);
  CHECK_EQ(_write(handle, "kept", 4), 4);
  _close(handle);
  for (size_t i = 0; i < COUNT_OF(cases); ++i)
    CHECK_FAILS(_sopen(cases[i].name, cases[i].flags, cases[i].share, cases[i].permissions), -1,
                cases[i].error);
  /* Several rows ask for truncation; a refused open must leave the contents as they were. */
  CHECK_STR(read_file("c:.\\Old", NULL), "kept");
}

TEST(every_pair_of_openers_obeys_the_sharing_modes) {
  enum { kReads = 1, kWrites = 2 };
  static const int access[][2] = {{O_RDONLY, kReads}, {O_WRONLY, kWrites}, {O_RDWR, kReads | kWrites}};
  static const int share[][2] = {
      {SH_DENYNO, 0}, {SH_DENYRD, kReads}, {SH_DENYWR, kWrites}, {SH_DENYRW, kReads | kWrites}};
  write_text("shared", "data");
  /* Twelve openers are three kinds of access times four sharing modes: a / 4 picks the access and
     a % 4 the mode, so 6 writes and denies writers. */
  for (int a = 0; a < 12; ++a) {
    /* The duplicate outlives the first number, so the sharing claim must last as long as the open
       file and not end with one handle. */
    int first = _sopen("shared", access[a / 4][0], share[a % 4][0]), copy = _dup(first);
    _close(first);
    for (int b = 0; b < 12; ++b) {
      int second = _sopen("shared", access[b / 4][0], share[b % 4][0]);
      /* An opener is refused if it wants what the first denies, or denies what the first does.
         Against opener 6, opener 0 reads and denies nothing and gets in, while opener 4 writes and
         is refused. */
      CHECK_EQ(second < 0 && errno == EACCES,
               (access[a / 4][1] & share[b % 4][1]) || (access[b / 4][1] & share[a % 4][1]));
      _close(second);
    }
    if (share[a % 4][1] & kWrites) CHECK_FAILS(_creat("shared", S_IWRITE), -1, EACCES);
    /* The length is unchanged, so the refused _creat truncated nothing. */
    CHECK_EQ(_filelength(copy), 4);
    _close(copy);
  }
}

enum { kRaces = 300 };
static int race_number, arrived;

/* At the start of each race opens the file to write, denying other writers. */
static void open_in_each_race(void* handle) {
  for (int race = 1; race <= kRaces; ++race) {
    while (__atomic_load_n(&race_number, __ATOMIC_ACQUIRE) != race) continue;
    *(int*)handle = _sopen("contested", O_WRONLY | O_CREAT, SH_DENYWR, S_IWRITE);
    /* The release makes the handle stored above visible to the test once it has seen both
       arrivals. */
    __atomic_add_fetch(&arrived, 1, __ATOMIC_RELEASE);
  }
}

TEST(of_two_openers_that_race_one_wins) {
  int handles[2], threads[2], neither = 0, both = 0;
  for (int i = 0; i < 2; ++i) threads[i] = _beginthread(open_in_each_race, NULL, 65536, &handles[i]);
  for (int race = 1; race <= kRaces; ++race) {
    __atomic_store_n(&race_number, race, __ATOMIC_RELEASE);
    while (__atomic_load_n(&arrived, __ATOMIC_ACQUIRE) != 2) continue;
    /* Must come before the next race number is published, or an arrival of the new race could be
       wiped out and the wait would not end. */
    __atomic_store_n(&arrived, 0, __ATOMIC_RELAXED);
    /* Losing is fine for one opener, but two that turn each other away would leave the file with
       none. */
    neither += handles[0] < 0 && handles[1] < 0;
    both += handles[0] >= 0 && handles[1] >= 0;
    _close(handles[0]);
    _close(handles[1]);
  }
  for (int i = 0; i < 2; ++i) _SysWaitThread(threads[i]);
  CHECK_EQ(neither, 0);
  CHECK_EQ(both, 0);
}

/* Steps from 1 to 9 bytes split "\r\n" and Ctrl-Z at different places, and the result may not
   depend on that. In a file a Ctrl-Z counts only as the last byte; in a pipe, whose end is not
   known beforehand, the first one ends the text. */
TEST(text_reads_the_same_in_pieces_of_any_size) {
  static const char* const cases[][3] = {
      /* stored, from a file, from a pipe */
      {"a\r\nb\x1A", "a\nb", "a\nb"},
      {"\r\r\n\rx\r", "\r\n\rx\r", "\r\n\rx\r"},
      {"a\x1A"
       "b\r\n\x1A\x1A",
       "a\x1A"
       "b\n\x1A",
       "a"},
      {"ab\r\x1A", "ab\r", "ab\r"},
      {"\x1A", "", ""},
  };
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    write_text("text", cases[i][0]);
    for (unsigned step = 1; step <= 9; ++step) {
      CHECK_STR(read_all(_open("text", O_RDONLY), step), cases[i][1]);
      CHECK_STR(read_all(pipe_holding(cases[i][0]), step), cases[i][2]);
    }
  }
}

TEST(text_writes_split_a_pair_across_blocks) {
  static char text[3001] = "x";
  int handle = _creat("lines", S_IWRITE);
  memset(text + 1, '\n', 3000);
  CHECK_EQ(_write(handle, text, sizeof text), sizeof text);
  size_t size;
  const char* stored = read_file("lines", &size);
  /* One "x" and 3000 pairs make 6001 bytes. Comparing the text with itself two bytes further on
     proves that the first pair repeats to the end. The write still reports 3001, the count before
     translation. */
  CHECK(size == 6001 && strncmp(stored, "x\r\n", 3) == 0 && memcmp(stored + 1, stored + 3, 5998) == 0);
}

TEST(appending_text_replaces_a_final_ctrl_z) {
  write_text("log", "one\x1A");
  int handle = _open("log", O_WRONLY | O_APPEND);
  CHECK_EQ(_get_handle_flags(handle), HF_TEXT | HF_APPEND | HF_CTRLZ_CUT);
  /* The flags must go along to number 900, because the append goes through it after the original
     is closed; the newline there becomes "\r\n". */
  CHECK_EQ(_dup2(handle, 900), 0);
  _close(handle);
  CHECK_EQ(_write(900, "\n", 1), 1);
  CHECK_STR(read_file("log", NULL), "one\r\n");
  CHECK(_get_handle_flags(handle) == 0 && _get_handle_flags(60000) == 0 && _get_handle_flags(-1) == 0);
}

TEST(positions_and_sizes) {
  write_text("sized", "12345");
  int handle = _open("sized", O_RDWR | O_BINARY);
  CHECK(_lseek(handle, -2, SEEK_END) == 3 && !__eof(handle) && _tell(handle) == 3);
  CHECK_FAILS(_lseek(handle, -4, SEEK_CUR), -1, EINVAL);
  CHECK(_chsize(handle, 10005) == 0 && _filelength(handle) == 10005 && _tell(handle) == 3);
  /* The file has grown with zero bytes, so as a string it still ends after "12345". */
  CHECK_STR(read_file("sized", NULL), "12345");
  CHECK(_chsize(handle, 3) == 0 && __eof(handle) == 1);
  _close(handle);
  CHECK_FAILS(_tell(handle), -1, EBADF);
  CHECK_FAILS(_close(handle), -1, EBADF);
  CHECK_FAILS(_dup2(0, -1), -1, EBADF);
}

/* Positions stop at 2 GiB - 1, but a file can grow past it; a move that would end beyond it fails and leaves
 * the handle where it was. */
TEST(a_file_beyond_the_largest_position) {
  int handle = _open("huge", O_RDWR | O_CREAT | O_BINARY, S_IREAD | S_IWRITE);
  _write(handle, "head", 4);
  _lseek(handle, 0x7FFFFFFF, SEEK_SET);
  if (_write(handle, "tail", 4) != 4) skip("the file system holds no file this large");
  /* The four bytes left the position at 0x80000003, and one step back is still beyond the largest
     position. */
  CHECK_FAILS(_lseek(handle, -1, SEEK_CUR), -1, ERT_HOSTERR);
  char text[6] = "";
  /* "!" lands directly behind "tail", which shows that the failed move changed nothing. */
  CHECK(_write(handle, "!", 1) == 1 && _lseek(handle, 0x7FFFFFFF, SEEK_SET) == 0x7FFFFFFF);
  CHECK(_read(handle, text, 5) == 5 && strcmp(text, "tail!") == 0);
  CHECK_EQ(_lseek(handle, 2, SEEK_SET), 2);
  CHECK_FAILS(_lseek(handle, 0, SEEK_END), -1, ERT_HOSTERR);
  CHECK_EQ(_doserrno, HOST_ERROR_FILE_TOO_LARGE);
  CHECK_FAILS(_lseek(handle, -1, SEEK_END), -1, ERT_HOSTERR);
  CHECK_EQ(_tell(handle), 2);
  _close(handle);

  /* Opening text for update looks at the last byte, which lies beyond reach here. */
  handle = _open("huge", O_RDWR | O_TEXT);
  CHECK(_read(handle, text, 4) == 4 && strncmp(text, "head", 4) == 0);
  _close(handle);
  remove("huge");
}

TEST(devices) {
  int handle = _open("/dev/full", O_WRONLY | O_APPEND);
  CHECK(_isatty(handle) && _get_handle_flags(handle) & HF_NOSEEK);
  /* Linux lets this device be opened for writing and answers each write as a full disk would. */
  CHECK_FAILS(_write(handle, "x", 1), -1, ENOSPC);
  CHECK_FAILS(_lseek(handle, 0, SEEK_SET), -1, ERT_HOSTERR);
  CHECK_EQ(_doserrno, HOST_ERROR_SEEK_ON_DEVICE);
  CHECK_FAILS(_write(_open("/dev/null", O_RDONLY), "x", 1), -1, EBADF);
}

TEST(a_pipe_that_nobody_reads_refuses_writes) {
  int ends[2];
  make_pipe(ends);
  _close(ends[0]);
  /* Linux normally ends a process that writes to such a pipe with a signal; here the write must
     return an error instead. */
  CHECK_FAILS(_write(ends[1], "x", 1), -1, ERT_HOSTERR);
  CHECK_EQ(_doserrno, HOST_ERROR_BROKEN_PIPE);
  _close(ends[1]);
}

/* Run with a pipe that holds "ab", Ctrl-Z, "cd" as standard input. */
SCENARIO(standard_input_from_a_pipe) {
  char text[8];
  CHECK_EQ(_get_handle_flags(0), HF_TEXT | HF_NOSEEK);
  CHECK(_fileno(stdin) == 0 && _get_handle_flags(0) == (HF_TEXT | HF_NOSEEK));
  /* Ctrl-Z ends the input after "ab", and the next read must also give 0 although "cd" is still
     waiting. */
  CHECK_EQ(_read(0, text, sizeof text), 2);
  CHECK_EQ(_read(0, text, sizeof text), 0);
}

TEST(a_standard_handle_that_is_a_pipe_keeps_the_rules_of_a_device) {
  /* Ctrl-Z is written in octal because a hexadecimal escape would take the "cd" after it as
     further digits. */
  int saved = _dup(0), input = pipe_holding("ab\32cd");
  _dup2(input, 0);
  _close(input);
  CHECK_EQ(_spawnl(P_WAIT, test_arguments[0], "n", "standard_input_from_a_pipe", NULL), 0);
  _dup2(saved, 0);
  _close(saved);
}

TEST(the_handle_limit_is_raised_on_demand) {
  unsigned limit;
  HostAdjustMaxHandles(0, &limit);
  /* Lowers the limit to 20, so the hundred handles below, opened and duplicated in turn and not
     closed, get through only if both calls raise it. */
  HostAdjustMaxHandles(20 - (int)limit, &limit);
  for (int i = 0; i < 100; ++i) CHECK((i % 2 ? _dup(0) : _open("/dev/null", O_RDONLY)) >= 0);
}
