/* Opening, reopening and closing streams. */
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <malloc.h>
#include <process.h>
#include <qel/sys.h>
#include <share.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <wchar.h>

#include "check.h"

/* Opens, reopens and closes streams on disk and in memory and checks the results, the error codes
   and what is left behind: files, handles and heap blocks. Tables of modes or settings go through
   `buffer_size`, which turns an opening into one number. Tests that need another process start
   this program again with the name of a SCENARIO as its first argument; others start a thread.
   Settings made with `_putenv` and files written stay in place, so some tests depend on the order
   of their own steps. */
static int exists(const char* name) { return _access(name, 0) == 0; }

/* The walk's callback takes no argument for a sum, so the sum lives here. Two threads must not
   count at the same time. */
static size_t bytes_in_use;
static int count_block(const void* block, size_t size, int use, int status, const char* file, size_t line) {
  (void)block, (void)status, (void)file, (void)line;
  if (use == _USEDENTRY) bytes_in_use += size;
  return 0;
}
/* Gives the bytes in used blocks only, so equal results before and after a piece of work mean that
   it kept no memory on balance. */
static size_t heap_in_use(void) {
  bytes_in_use = 0;
  _heap_walk(count_block);
  return bytes_in_use;
}

/* Opens for writing and gives the size of the buffer, or the negated errno. */
static long buffer_size(const char* name, const char* mode) {
  size_t before = heap_in_use();
  errno = 0;
  FILE* stream = fopen(name, mode);
  long size = -errno;
  if (stream) {
    /* A full buffer reaches the file only when one more byte comes, so the count starts at -1:
       with 100 bytes of buffer the 101st fputc makes the length nonzero, and `size` ends at 100. */
    for (size = -1; _filelength(_fileno(stream)) == 0; ++size) fputc('x', stream);
    CHECK_EQ(fclose(stream), 0);
  }
  /* This holds for a refused opening too: it must free whatever it had allocated. */
  CHECK_EQ(heap_in_use(), before);
  return size;
}

TEST(mode_strings) {
  /* `result` is what `buffer_size` gives. The cases show that the last of repeated keywords
     counts, that 4096 is the default, that an explicit blksize=0 still conflicts with an lrecl,
     and that 4294967297, which would wrap to 1 in 32 bits, is refused as too big. */
  static const struct {
    const char* mode;
    long result;
  } cases[] = {
      {" wb+ ", 4096},
      {"w+b BlkSize = 100 , lrecl=100,recfm=Vb", 100},
      {"w,blksize=40000,blksize=7", 7},
      {"w,blksize=0", 4096},
      {"w,lrecl=5000", 4096},
      {"w,blksize=32757,recfm=v,recfm=f", 32757},
      {"w,blksize=32757,recfm=v", -ERT_BIGSIZE},
      {"w,lrecl=32761", -ERT_BIGSIZE},
      {"w,blksize=4294967297", -ERT_BIGSIZE},
      {"w,lrecl=100,blksize=50", -ERT_BLKLRECL},
      {"w,lrecl=1,blksize=0", -ERT_BLKLRECL},
  };
  static const char* const bad[] = {
      NULL,           "",    "W",         "wt",         "wbb",       "w++",         "wblksize=1",
      "w,,blksize=1", "w, ", "w,blksize", "w,blksize=", "w,recfm=u", "w,recfm=fbb", "w,type=disk"};
  for (size_t i = 0; i < COUNT_OF(cases); ++i)
    if (!CHECK_EQ(buffer_size("file", cases[i].mode), cases[i].result)) say(cases[i].mode);
  for (size_t i = 0; i < COUNT_OF(bad); ++i) CHECK_EQ(buffer_size("file", bad[i]), -ERT_BADMODE);
}

TEST(dd_names) {
  /* Quotes let a name contain a comma and a blank, as in "a, b", while blanks around an unquoted
     name are dropped. A conflict of lrecl and blksize is found in whichever order they come. */
  static const struct {
    const char* setting;
    long result;
  } cases[] = {
      {"DD:OUT=  plain  ", 4096},
      {"DD:OUT= \"a, b\" , BLKSIZE ( 64 ) ,share(all), writethru(y),memory(n),lrecl(64)", 64},
      {"DD:OUT=plain,blksize(32761)", -ERT_BIGSIZE},
      {"DD:OUT=plain,lrecl(9),blksize(8)", -ERT_BLKLRECL},
      {"DD:OUT=plain,blksize(8),lrecl(9)", -ERT_BLKLRECL},
  };
  static const char* const bad[] = {"DD:OUT= ",           "DD:OUT=\"\"",          "DD:OUT=\"open",
                                    "DD:OUT=\"a\" b",     "DD:OUT=,share(all)",   "DD:OUT=a,share(all),",
                                    "DD:OUT=a,share(no)", "DD:OUT=a,memory(yes)", "DD:OUT=a,blksize()",
                                    "DD:OUT=a,blksize(1", "DD:OUT=a,recfm(f)",    "DD:OUT=a,lrecl(1) x"};
  /* This must come before the first `_putenv`, while DD:OUT is still unset. */
  CHECK_EQ(buffer_size("dd:out", "w"), -ERT_BADNAME);
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    _putenv(cases[i].setting);
    if (!CHECK_EQ(buffer_size("dd:out", "w"), cases[i].result)) say(cases[i].setting);
  }
  CHECK(exists("plain") && exists("a, b"));
  for (size_t i = 0; i < COUNT_OF(bad); ++i) {
    _putenv(bad[i]);
    if (!CHECK_EQ(buffer_size("dd:out", "w"), -ERT_BADNAME)) say(bad[i]);
  }
  _putenv("DD:OUT=plain,blksize(64)");
  /* The size in the mode string wins over the 64 of the setting. */
  CHECK_EQ(buffer_size("dd:out", "w,blksize=10"), 10);
  CHECK_EQ(buffer_size("trimmed \t", "w"), 4096);
  CHECK(exists("trimmed"));
  /* Blanks that end a name are its own where a file has them: another file must not stand in for that one. */
  write_file("blank", "other", 5);
  write_file("blank ", "mine", 4);
  FILE* stream = fopen("blank ", "r");
  CHECK(stream && fgetc(stream) == 'm' && fclose(stream) == 0);
  CHECK(remove("blank ") == 0 && !exists("blank "));
  CHECK_STR(read_file("blank", NULL), "other");
  /* So are they where a memory file has them, which hides the disk file too. */
  _putenv("DD:BLANK=\"blank \",memory(y)");
  CHECK_EQ(fclose(fopen("dd:blank", "w")), 0);
  CHECK(remove("blank ") == 0 && !fopen("dd:blank", "r"));
  CHECK_STR(read_file("blank", NULL), "other");
  CHECK_EQ(buffer_size("", "w"), -ERT_BADNAME);
  CHECK_EQ(buffer_size(",x", "w"), -ERT_BADNAME);
  /* A missing file has an error of its own, while a missing folder is reported as an error of the
     host. */
  CHECK_EQ(buffer_size("missing", "r+"), -ERT_NOTFOUND);
  CHECK_EQ(buffer_size("no/folder", "w"), -ERT_HOSTERR);
}

/* Runs while the parent holds three files open. By default a stream open for reading lets others
   read but not write, share(none) refuses even a reader, and share(all) admits a second writer. */
SCENARIO(second_process) {
  CHECK_FAILS(fopen("read", "r+"), NULL, ERT_INUSE);
  CHECK_FAILS(fopen("read", "w"), NULL, ERT_INUSE);
  CHECK(fopen("read", "r"));
  CHECK_FAILS(fopen("none", "r"), NULL, ERT_INUSE);
  _putenv("DD:ALL=all,share(all)");
  CHECK(fopen("dd:all", "a"));
}

TEST(sharing_holds_between_processes) {
  write_file("read", "kept", 4);
  write_file("none", "", 0);
  _putenv("DD:NONE=none,share(none)");
  _putenv("DD:ALL=all,share(all)");
  CHECK(fopen("read", "r") && fopen("dd:none", "r") && fopen("dd:all", "w"));
  CHECK_EQ(_spawnl(P_WAIT, test_arguments[0], test_arguments[0], "second_process", NULL), 0);
  /* The three streams opened above and the three standard ones are flushed, but only the first
     three are closed. */
  CHECK_EQ(_flushall(), 6);
  CHECK_EQ(_fcloseall(), 3);
  /* The other process was refused mode "w", and the refusal must come before the file is
     truncated. */
  CHECK_STR(read_file("read", NULL), "kept");
}

enum { kLinesAppended = 2000 };

/* Appends its lines one write at a time, through a stream or a handle, while another process does too. */
SCENARIO(appender) {
  char line[16];
  int length = sprintf(line, "%s line\n", test_arguments[2]);
  if (strcmp(test_arguments[2], "stream") == 0) {
    _putenv("DD:LOG=log,share(all)");
    FILE* stream = fopen("dd:log", "a");
    CHECK(stream && setvbuf(stream, NULL, _IOLBF, 0) == 0);
    for (int i = 0; i < kLinesAppended; ++i) fputs(line, stream);
    CHECK_EQ(fclose(stream), 0);
  } else {
    /* There is no O_CREAT here, so the parent must have made the file. Binary mode leaves the LF
       alone: a line is 12 bytes here and 13 through the text stream, which adds a CR. */
    int handle = _sopen("log", O_WRONLY | O_APPEND | O_BINARY, SH_DENYNO);
    for (int i = 0; i < kLinesAppended; ++i) CHECK_EQ(_write(handle, line, length), length);
    CHECK_EQ(_close(handle), 0);
  }
}

TEST(appending_processes_lose_no_line) {
  write_file("log", "", 0);
  /* P_NOWAIT lets both children run at once; with P_WAIT the second would start only after the
     first had ended, and nothing would compete. */
  int children[] = {_spawnl(P_NOWAIT, test_arguments[0], test_arguments[0], "appender", "stream", NULL),
                    _spawnl(P_NOWAIT, test_arguments[0], test_arguments[0], "appender", "handle", NULL)};
  for (size_t i = 0; i < COUNT_OF(children); ++i) {
    int status = -1;
    CHECK_EQ(_cwait(&status, children[i], WAIT_CHILD), children[i]);
    CHECK_EQ(status, 0);
  }
  size_t streamed = 0, handled = 0, size;
  const char* text = read_file("log", &size);
  for (const char *line = text, *end = text + size, *lf; (lf = memchr(line, '\n', end - line));
       line = lf + 1) {
    /* The length without the LF is 12 for a streamed line, with its CR, and 11 for the other. A
       line torn or overwritten by the other process matches neither, and the size check below
       catches stray bytes. */
    streamed += lf - line == 12 && strncmp(line, "stream line\r", 12) == 0;
    handled += lf - line == 11 && strncmp(line, "handle line", 11) == 0;
  }
  CHECK_EQ(streamed, kLinesAppended);
  CHECK_EQ(handled, kLinesAppended);
  CHECK_EQ(size, kLinesAppended * (13 + 12));
}

TEST(a_final_ctrl_z_is_cut_before_text_is_added) {
  /* Mode, then the content expected. Text modes cut the Ctrl-Z even if the write goes elsewhere:
     "r+" puts c over a and leaves "cb". Binary modes keep it as data. */
  static const char* const cases[][2] = {
      {"a", "abc"}, {"r+", "cb"}, {"ab", "ab\32c"}, {"r+b", "cb\32"}, {"w", "c"}};
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    write_file("file", "ab\32", 3);
    FILE* stream = fopen("file", cases[i][0]);
    fputc('c', stream);
    fclose(stream);
    CHECK_STR(read_file("file", NULL), cases[i][1]);
  }
}

/* A name that differs from the file's only in case opens that file, in every mode, and makes no other. */
TEST(a_name_in_another_case_opens_the_file) {
  static const char* const cases[][2] = {{"r", "ab"}, {"r+", "cb"}, {"a", "abc"}, {"w", "c"}, {"w+", "c"}};
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    write_file("Cased.Txt", "ab", 2);
    FILE* stream = fopen("cASED.tXT", cases[i][0]);
    if (!CHECK(stream)) continue;
    CHECK(*cases[i][0] == 'r' ? fgetc(stream) == 'a' : fputc('c', stream) == 'c');
    /* The seek lets "r+" go from reading to writing, and it puts the second c of "w+" over the
       first, so that one remains. */
    if (cases[i][0][1] == '+') CHECK(fseek(stream, 0, SEEK_SET) == 0 && fputc('c', stream) == 'c');
    fclose(stream);
    CHECK_STR(read_file("Cased.Txt", NULL), cases[i][1]);
  }
}

TEST(a_mode_must_suit_the_handle) {
  static const char* const modes[] = {"r", "w", "a", "r+", "w+", "a+"};
  /* `allowed` has one letter for each entry of `modes`, in the same order. A handle opened to
     append suits reading alone or the appending modes, but not "w", "r+" or "w+". */
  static const struct {
    int flags;
    const char* allowed;
  } cases[] = {{O_RDONLY, "y-----"}, {O_WRONLY, "-yy---"}, {O_RDWR, "yyyyyy"}, {O_RDWR | O_APPEND, "y-y--y"}};
  write_file("file", "abc", 3);
  for (size_t i = 0; i < COUNT_OF(cases); ++i)
    for (size_t j = 0; j < COUNT_OF(modes); ++j) {
      int handle = _open("file", cases[i].flags);
      /* Position 1 shows whether the stream keeps the handle's place or, for the "a" modes, goes
         to the end at 3. That the end is still 3 after a "w" case shows that `_fdopen` truncates
         nothing. */
      _lseek(handle, 1, SEEK_SET);
      if (cases[i].allowed[j] == 'y') {
        FILE* stream = _fdopen(handle, modes[j]);
        CHECK_EQ(ftell(stream), *modes[j] == 'a' ? 3 : 1);
        CHECK_EQ(_fileno(stream), handle);
        CHECK_EQ(_get_handle_flags(handle), HF_TEXT | (*modes[j] == 'a' ? HF_APPEND : 0));
        fclose(stream);
      } else {
        CHECK_FAILS(_fdopen(handle, modes[j]), NULL, ERT_BADHANDLE);
      }
      /* A stream takes over its handle and closes it, so a second close fails. A refused `_fdopen`
         leaves the handle to the caller, who can still close it. */
      CHECK_EQ(_close(handle), cases[i].allowed[j] == 'y' ? -1 : 0);
    }
  CHECK_FAILS(_fdopen(99, "r"), NULL, ERT_BADHANDLE);
  CHECK_FAILS(_fdopen(0, "r,type=memory"), NULL, ERT_BADMODE);
}

TEST(reopening) {
  enum { kLower = 40 };
  size_t before = heap_in_use();
  int lower[kLower];
  /* The duplicates take up low numbers, so the stream gets a higher one. Once they are closed, a
     newly opened file would get a low number, and the reopening must move it back to the old one. */
  for (int i = 0; i < kLower; ++i) lower[i] = _dup(0);
  FILE* stream = fopen("first", "w");
  int handle = _fileno(stream);
  for (int i = 0; i < kLower; ++i) _close(lower[i]);
  fputws(L"one", stream);
  fgetc(stream); /* an error must not cost the output */
  /* fputws made the stream wide; reopening must leave it with no orientation. */
  CHECK(freopen("second", "w", stream) == stream && _fileno(stream) == handle && fwide(stream, 0) == 0);
  unsigned state;
  CHECK(_SysQueryFHState(handle, &state) == 0 && state & HOST_NO_INHERIT); /* moved, not inherited */
  fputc('2', stream);
  CHECK(freopen("", "rb", stream) == stream && fgetc(stream) == '2');
  CHECK_FAILS(freopen("", "r,type=memory", stream), NULL, ERT_BADMODE);
  CHECK_FAILS(freopen("missing", "r", stream), NULL, ERT_NOTFOUND);
  /* The failed reopenings have closed the stream already, so fclose fails without setting an error
     code, and the handle is gone as well. */
  CHECK_FAILS(fclose(stream), EOF, 0);
  CHECK_EQ(_close(handle), -1);
  CHECK_EQ(heap_in_use(), before);
  CHECK_STR(read_file("first", NULL), "one");
}

static volatile int keep_opening;

/* Opens a file of its own again and again, writes a byte and closes it. */
static void open_write_close(void* failures) {
  while (keep_opening) {
    /* The thread opens files as fast as it can, so it may pick up the number that the reopening
       has just given up. A write or a close that then hits the wrong file counts as a failure here
       or shows in the contents. */
    int handle = _open("own", O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, S_IWRITE);
    if (handle < 0 || _write(handle, "B", 1) != 1 || _close(handle)) ++*(int*)failures;
  }
}

/* Reopening leaves the stream without a handle for a while, and the old number may go to another thread. */
TEST(reopening_takes_no_handle_from_another_thread) {
  int failures = 0;
  FILE* stream = fopen("reopened", "w");
  keep_opening = 1;
  int thread = _beginthread(open_write_close, NULL, 65536, &failures);
  for (int i = 0; i < 1000; ++i)
    if (!(stream = freopen("reopened", "w", stream)) || fputc('A', stream) != 'A' || fflush(stream)) {
      ++failures;
      break;
    }
  keep_opening = 0;
  /* The thread adds to `failures` in this frame, so it must have ended before the count is read or
     the test returns. */
  _SysWaitThread(thread);
  CHECK(stream && fclose(stream) == 0);
  CHECK_EQ(failures, 0);
  CHECK_STR(read_file("reopened", NULL), "A");
  CHECK_STR(read_file("own", NULL), "B");
}

/* A handle that fails to close is gone all the same, and the next file opened may be given its number:
 * closing the stream again must leave that file alone. */
TEST(a_failed_close_lets_the_handle_go) {
  FILE* stream = fopen("first", "w");
  int handle = _fileno(stream);
  _close(handle);
  CHECK_FAILS(fclose(stream), EOF, ERT_HOSTERR);
  FILE* next = fopen("second", "w");
  CHECK_EQ(_fileno(next), handle);
  /* The failed fclose left the stream itself valid. With the error cleared the second call
     succeeds, and it must not close the number that now belongs to `next`. */
  clearerr(stream);
  CHECK_EQ(fclose(stream), 0);
  CHECK(fputs("kept", next) == 4 && fclose(next) == 0);
  CHECK_STR(read_file("second", NULL), "kept");
}

TEST(memory_files) {
  char text[8];
  write_file("shadowed", "disk", 4);
  CHECK_FAILS(fopen("shadowed", "r,type=memory"), NULL, ERT_NOTFOUND);
  _putenv("DD:MEM=shadowed,memory(y)");
  /* Without the type keyword the plain name finds the memory file before the disk file. */
  FILE *writer = fopen("dd:mem", "w"), *reader = fopen("shadowed", "r");
  fputs("a\n\32", writer);
  /* The reader sees bytes that the writer has not flushed, and all 3 of them: in a memory file the
     LF gains no CR and the final Ctrl-Z is data, even in text mode. */
  CHECK_FAILS(fread(text, 1, sizeof text, reader), 3, ERT_READEOF);
  CHECK_FAILS(fopen("shadowed", "w"), NULL, ERT_INUSE);
  CHECK_FAILS(_fileno(writer), -1, ERT_MEMSTREAM);
  CHECK_FAILS(setvbuf(writer, NULL, _IOFBF, 0), 1, ERT_MEMSTREAM);
  CHECK_FAILS(fseek(writer, 4, SEEK_SET), 1, ERT_SEEKRANGE);
  CHECK(freopen("", "rb", reader) && !ferror(writer));
  /* A binary stream that can only read cannot seek beyond the end either; the appending stream
     below can, to 10000. */
  CHECK_FAILS(fseek(reader, 4, SEEK_SET), 1, ERT_SEEKRANGE);
  CHECK_EQ(_fcloseall(), 2);
  CHECK_STR(read_file("shadowed", NULL), "disk");

  /* A position in a block that truncation has freed. */
  fpos_t place;
  writer = fopen("shadowed", "ab");
  CHECK(fseek(writer, 10000, SEEK_SET) == 0 && fgetpos(writer, &place) == 0 && freopen("", "wb", writer));
  CHECK_FAILS(fsetpos(writer, &place), 1, ERT_BADPOS);
  fclose(writer);

  /* A name of blanks alone is no name, which no later open or remove could find. */
  CHECK_FAILS(fopen(" \t", "w,type=memory"), NULL, ERT_BADNAME);
  CHECK_FAILS(rename("shadowed", "  "), 1, ERT_BADNAME);
  /* The memory file goes first and the disk file of that name stays. */
  CHECK_EQ(remove("shadowed"), 0);
  CHECK_STR(read_file("shadowed", NULL), "disk");
}

/* A memory file outlives a heap of the program's own that was the default when it was made or renamed. */
TEST(memory_files_outlive_the_default_heap) {
  static _Alignas(16) char memory[16384];
  char text[8] = "";
  FILE* stream = fopen("renamed", "w,type=memory");
  CHECK(stream && fputs("one", stream) >= 0 && fclose(stream) == 0);
  /* From here to the second `_udefault`, ordinary allocations come from `memory`. One file is made
     in that time and another, older one is renamed, so both its data and its new name are at
     stake. */
  _Heap own = _ucreate(memory, sizeof memory, 1, _HEAP_REGULAR, NULL, NULL), outer = _udefault(own);
  CHECK((stream = fopen("made", "w,type=memory")) && fputs("two", stream) >= 0 && fclose(stream) == 0);
  CHECK_EQ(rename("renamed", "moved"), 0);
  _udefault(outer);
  CHECK_EQ(_udestroy(own, 1), 0);
  /* Overwriting the destroyed heap makes leftover pointers into it show up as wrong text or a
     failed open. */
  memset(memory, 0x5A, sizeof memory);
  CHECK((stream = fopen("moved", "r")) && fgets(text, sizeof text, stream) && fclose(stream) == 0);
  CHECK_STR(text, "one");
  CHECK((stream = fopen("made", "r")) && fgets(text, sizeof text, stream) && fclose(stream) == 0);
  CHECK_STR(text, "two");
  CHECK(remove("moved") == 0 && remove("made") == 0);
}

TEST(temporary_files_go_when_closed) {
  _mkdir("temporary");
  _putenv("TMP=temporary");
  FILE *first = tmpfile(), *ordinary = fopen("file", "w");
  /* An LF moves the position by 1, not 2: temporary files are binary. */
  CHECK(tmpfile() && fputs("\n", first) == 1 && ftell(first) == 1);
  rewind(first);
  CHECK_EQ(fgetc(first), '\n');
  CHECK_EQ(_rmdir("temporary"), -1);
  /* From inside the folder a relative path to the files would no longer lead to them, so `_rmtmp`
     must have kept full names. It closes the two temporary files and leaves `ordinary` open. */
  _chdir("temporary");
  CHECK_EQ(_rmtmp(), 2);
  _chdir("..");
  CHECK_EQ(_rmdir("temporary"), 0);
  CHECK_EQ(fclose(ordinary), 0);
}

/* Reopened without a name, a temporary file is the same file, data and all, and it goes at the close. */
TEST(a_temporary_file_reopened_keeps_its_data) {
  static const char* const cases[][2] = {{"rb", "data"}, {"r+", "data"}, {"a+b", "data"}, {"w+", ""}};
  _mkdir("kept_for_reopening");
  _putenv("TMP=kept_for_reopening");
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    char text[8] = "";
    FILE* stream = tmpfile();
    CHECK(fputs("data", stream) == 4 && freopen("", cases[i][0], stream) == stream);
    CHECK(fseek(stream, 0, SEEK_SET) == 0 && fread(text, 1, sizeof text, stream) == strlen(cases[i][1]));
    if (!CHECK_STR(text, cases[i][1])) say(cases[i][0]);
    /* The folder cannot be removed while the file is in it; that it can be after the fclose proves
       the file gone. */
    CHECK_EQ(_rmdir("kept_for_reopening"), -1);
    CHECK_EQ(fclose(stream), 0);
    CHECK_EQ(_rmdir("kept_for_reopening"), 0);
    _mkdir("kept_for_reopening");
  }
  CHECK_EQ(_rmdir("kept_for_reopening"), 0);
}

static int allocations_to_refusal;
static void* (*plain_allocate)(_Heap, size_t);
/* Fails one allocation by countdown: from 2, the first call passes, the second gets NULL, and
   later ones pass because the count stays at 0. `plain_allocate` must be set before this is
   installed. */
static void* refuse_one(_Heap heap, size_t size) {
  return allocations_to_refusal && --allocations_to_refusal == 0 ? NULL : plain_allocate(heap, size);
}

/* A reopening that runs out of memory at any of its allocations still knows the file's name, to remove it. */
TEST(a_temporary_file_goes_when_its_reopening_fails) {
  _mkdir("reopened_without_memory");
  _putenv("TMP=reopened_without_memory");
  plain_allocate = _umalloc_ptr;
  /* Each round refuses the next allocation in turn. The loop ends when a reopening succeeds with
     the count still above 0, so it made fewer allocations than `refused` and each has had its
     failure. */
  for (int refused = 1;; ++refused) {
    FILE* stream = tmpfile();
    CHECK(stream && fputs("data", stream) == 4);
    allocations_to_refusal = refused;
    _umalloc_ptr = refuse_one;
    FILE* reopened = freopen("", "rb", stream);
    _umalloc_ptr = plain_allocate;
    if (reopened) {
      CHECK(allocations_to_refusal > 0 && fclose(reopened) == 0);
      break;
    }
    if (!CHECK_EQ(_rmdir("reopened_without_memory"), 0)) break;
    _mkdir("reopened_without_memory");
  }
  allocations_to_refusal = 0;
  CHECK_EQ(_rmdir("reopened_without_memory"), 0);
}

TEST(a_temporary_file_is_closed_to_other_users) {
  enum { kUmask = 60, kFstat64 = 197, kModeWord = 4 };
  unsigned status[24];
  /* With the mask at 0 the file shows the permissions that tmpfile asked for. A mask of 077 would
     turn even 0666 into 0600 and hide a mistake. */
  long mask = linux_call(kUmask, 0, 0, 0);
  FILE* stream = tmpfile();
  linux_call(kUmask, mask, 0, 0);
  CHECK_EQ(linux_call(kFstat64, _fileno(stream), (long)status, 0), 0);
  CHECK_EQ(status[kModeWord] & 0777, 0600);
  fclose(stream);
}

SCENARIO(temporary_files_in_memory) {
  size_t before = heap_in_use();
  FILE* stream = tmpfile();
  CHECK_FAILS(_fileno(stream), -1, ERT_MEMSTREAM);
  /* A temporary file in memory cannot be reopened without a name, unlike one on disk. The refusal
     leaves the stream open, as the write and the close after it show. */
  CHECK_FAILS(freopen("", "w", stream), NULL, ERT_BADNAME);
  CHECK(fputs("data", stream) == 4 && fclose(stream) == 0);
  CHECK_EQ(heap_in_use(), before);
}
