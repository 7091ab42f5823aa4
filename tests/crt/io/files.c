/* Files by name: status, directories, drives, paths, searches and temporary names. */
#include <direct.h>
#include <fcntl.h>
#include <process.h>
#include <qel/sys.h>
#include <share.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/utime.h>

#include "check.h"

enum {
  kLinuxOpen = 5,
  kLinuxMknod = 14,
  kLinuxAccess = 33,
  kLinuxPipe = 42,
  kLinuxSymlink = 83,
  kLinuxTruncate64 = 193
};
enum {
  kLinuxReadOnly = 0,
  kLinuxWriteOnly = 1,
  kLinuxCreate = 0100,
  kLinuxNonBlocking = 04000,
  kLinuxFifo = 010000
};

// The five bytes matter to later checks: st_size == 5, a first character '1', and "12345" read
// back after renames and copies.
static void touch(const char* name) { write_file(name, "12345", 5); }

// Linux stores the target as plain text and does not look it up, so this can plant links that lead
// nowhere or to themselves. Both strings reach Linux untranslated, so a backslash here would be an
// ordinary character of the name.
static void make_link(const char* target, const char* name) {
  CHECK_EQ(linux_call(kLinuxSymlink, (long)target, (long)name, 0), 0);
}

// The text is built in one static buffer from the directory current at the time of the call. Use
// the result before the next call overwrites it.
static const char* below_here(const char* rest) {
  static char path[_MAX_PATH];
  return strcat(_getcwd(path, sizeof path), rest);
}

// A failure comes back as text, so CHECK_STR has a string to compare instead of a null pointer.
// The buffer is separate from that of below_here, which lets one check use both.
static const char* full(const char* path) {
  static char buffer[_MAX_PATH];
  return _fullpath(buffer, path, sizeof buffer) ? buffer : "(failed)";
}

// By name, the extension decides bit 0x40 of the mode: .exe, .com and .cmd in either case get
// 0x81C0, other files 0x8180. A name that is nothing but ".com" counts as having no such
// extension.
TEST(status) {
  static const struct {
    const char* name;
    int mode;
  } kinds[] = {{"x.exe", 0x81C0}, {"X.CoM", 0x81C0}, {"x.cmd", 0x81C0}, {".com", 0x8180}, {"anexe", 0x8180}};
  struct stat status;
  for (size_t i = 0; i < COUNT_OF(kinds); ++i) {
    touch(kinds[i].name);
    CHECK(_stat(kinds[i].name, &status) == 0 && status.st_mode == kinds[i].mode);
  }
  // The record is still that of the last row, "anexe". Drives count from zero here, so C is 2,
  // while _getdrive counts from one and calls it 3.
  CHECK(status.st_size == 5 && status.st_nlink == 1 && status.st_dev == 2 && status.st_rdev == 2);
  CHECK(labs(time(NULL) - status.st_mtime) < 60);
  CHECK(_stat("c:\\", &status) == 0 && status.st_mode == 0x41C0);
  CHECK_FAILS(_stat("missing", &status), -1, ENOENT);
  /* A name that is not spelt as the file is still that file, in any of its components. */
  _mkdir("Status");
  touch("Status\\inner.exe");
  CHECK(_stat("STATUS\\Inner.EXE", &status) == 0 && status.st_mode == 0x81C0 &&
        _access("status/INNER.exe", 0) == 0);

  // The two times differ, so exchanged fields would show in the check below.
  struct utimbuf times = {900000000, 1000000000};
  CHECK_EQ(_utime("x.exe", &times), 0);
  int handle = _open("x.exe", O_RDONLY), ends[2];
  // The same x.exe that gave 0x81C0 by name gives 0x8180 by handle, and st_dev is 0 instead of 2:
  // a handle tells nothing of the extension or the drive.
  CHECK(_fstat(handle, &status) == 0 && status.st_mode == 0x8180 && status.st_dev == 0);
  CHECK(status.st_atime == times.actime && status.st_mtime == times.modtime);
  _close(handle);
  CHECK_FAILS(_fstat(handle, &status), -1, EBADF);
  CHECK(_fstat(0, &status) == 0 && status.st_mode == 0x2180 && status.st_size == 0);
  // Linux makes this pipe directly, and _fstat must turn its end down with EBADF although the
  // number is open.
  linux_call(kLinuxPipe, (long)ends, 0, 0);
  CHECK_FAILS(_fstat(ends[0], &status), -1, EBADF);
}

TEST(permissions) {
  touch("guarded");
  CHECK_EQ(_chmod("GUARDED", S_IREAD), 0);
  CHECK_EQ(_access("guarded", 4), 0);
  CHECK_FAILS(_access("guarded", 2), -1, EACCES);
  // A read-only file cannot be removed here, whereas plain Linux would look at the directory's
  // permissions instead.
  CHECK_FAILS(remove("guarded"), -1, EACCES);
  // S_IWRITE alone gives back reading too, as the check for 6 (read 4 plus write 2) shows.
  CHECK_EQ(_chmod("guarded", S_IWRITE), 0);
  CHECK_EQ(_access("guarded", 6), 0);
  CHECK_FAILS(_access("guarded", 1), -1, EINVAL);
  CHECK_FAILS(_access("missing", 0), -1, ENOENT);
  CHECK_FAILS(_access("missing", 4), -1, ENOENT);
  CHECK_FAILS(_chmod("missing", S_IREAD), -1, ENOENT);
  // 0644 carries 044 beyond S_IREAD | S_IWRITE, which is 0600, and such extra bits are refused.
  CHECK_FAILS(_chmod("guarded", 0644), -1, EINVAL);

  CHECK_FAILS(_umask(0), -1, EINVAL);
  // The call returns the mask it replaces: 0 at first, then S_IWRITE at the end of the test. In
  // between, the mask takes writing from "masked" although _creat asks for it.
  CHECK_EQ(_umask(S_IWRITE), 0);
  _close(_creat("masked", S_IREAD | S_IWRITE));
  CHECK_FAILS(_access("masked", 2), -1, EACCES);
  CHECK_EQ(_umask(S_IREAD), S_IWRITE);
}

// Differs from both results of _access, 0 and -1, so the waiting test can tell "no answer yet"
// from an answer.
enum { kNotYet = 1 };
static volatile int pipe_access = kNotYet;
// Runs on a thread of its own, so an _access that blocks holds up this thread and not the test.
// The mode travels inside the pointer argument.
static void test_pipe(void* mode) { pipe_access = _access("fifo", (int)(size_t)mode); }

/* Nobody is at the other end of the pipe: opening it to see would wait for somebody, and wake him. */
TEST(testing_a_named_pipe_waits_for_nobody) {
  static const int kModes[] = {4, 2, 6};
  CHECK_EQ(linux_call(kLinuxMknod, (long)"fifo", kLinuxFifo | 0666, 0), 0);
  for (size_t i = 0; i < COUNT_OF(kModes); ++i) {
    pipe_access = kNotYet;
    _beginthread(test_pipe, NULL, 65536, (void*)(size_t)kModes[i]);
    // Polls for about two seconds, 200 turns of 10 ms. An _access that blocks then fails the check
    // below with kNotYet instead of hanging the test.
    for (int waited = 0; pipe_access == kNotYet && waited < 2000; waited += 10) _SysSleep(10);
    CHECK_EQ(pipe_access, 0);
    /* Lets a thread go that waits in the open. */
    int other_end = linux_call(kLinuxOpen, (long)"fifo",
                               (kModes[i] == 4 ? kLinuxWriteOnly : kLinuxReadOnly) | kLinuxNonBlocking, 0);
    while (pipe_access == kNotYet) _SysSleep(10);
    // With nobody waiting, Linux refuses a non-blocking open for writing, so in the good case with
    // mode 4 there is nothing to close.
    if (other_end >= 0) _close(other_end);
  }
  CHECK_EQ(_access("/dev/null", 6), 0);
}

TEST(file_beyond_two_gigabytes) {
  touch("huge");
  // The 64-bit length goes in two halves, low 0 and high 1, which makes 4 GiB. The file is sparse
  // and takes next to no disk space.
  CHECK_EQ(linux_call(kLinuxTruncate64, (long)"huge", 0, 1), 0);
  struct stat status;
  // The size does not fit the 32-bit record, so _stat fails; the calls that need no size must
  // still work on the file.
  CHECK_EQ(_stat("huge", &status), -1);
  CHECK(_access("huge", 0) == 0 && _chmod("huge", S_IWRITE) == 0 && remove("huge") == 0);
}

/* The 32-bit time of the public record cannot hold such a time; the file must still be found and used. */
TEST(file_dated_after_2038) {
  // Both values exceed 2147483647, the largest signed 32-bit time, and they lie 365 days apart, so
  // exchanged fields would be noticed.
  static const struct __utimbuf kTimes = {4102444800.0, 4133980800.0}; /* 2100 and 2101 */
  touch("late");
  CHECK_EQ(__utime("late", &kTimes), 0);
  _StatInfo status;
  CHECK(__stat("late", &status) == 0 && status.st_size == 5);
  CHECK(status.st_atime == kTimes.actime && status.st_mtime == kTimes.modtime);
  int handle = _open("late", O_RDWR);
  CHECK(handle >= 0 && __fstat(handle, &status) == 0 && status.st_mtime == kTimes.modtime);
  _close(handle);
  CHECK(_access("late", 6) == 0 && _chmod("late", S_IWRITE) == 0);
  CHECK(rename("late", "later") == 0 && remove("later") == 0);

  /* The host's stamp ends with 2107; a later time must not come back as one of 1980. */
  touch("beyond");
  // This runs the system's touch program, not the helper above. The check then asks only for a
  // time after 2101, so a stamp held at the end of the host's range passes, while one wrapped
  // round to 1980 does not.
  CHECK_EQ(_spawnlp(P_WAIT, "touch", "touch", "-d", "2200-06-01", "beyond", NULL), 0);
  CHECK(__stat("beyond", &status) == 0 && status.st_mtime > kTimes.modtime);
}

TEST(directories) {
  // With no buffer given, _getcwd allocates one, which the test frees once it has returned to this
  // directory.
  char* start = _getcwd(NULL, 0);
  char buffer[_MAX_PATH];
  CHECK(strncmp(start, "C:\\", 3) == 0 && !strchr(start, '/'));
  // A size of strlen(start) leaves no room for the terminator and must fail; one byte more is just
  // enough.
  CHECK_FAILS(_getcwd(buffer, strlen(start)), NULL, ERANGE);
  CHECK_STR(_getcwd(buffer, strlen(start) + 1), start);

  CHECK(_mkdir("Outer") == 0 && _mkdir("outer\\inner") == 0);
  // The existing directory is found in spite of the other case, and the error is EACCES, not
  // EEXIST.
  CHECK_FAILS(_mkdir("OUTER"), -1, EACCES);
  CHECK_FAILS(_mkdir("missing/inner"), -1, ENOENT);
  CHECK_FAILS(_rmdir("outer"), -1, EACCES);
  CHECK_FAILS(_rmdir("missing"), -1, ENOENT);
  CHECK_FAILS(_chdir("missing"), -1, ENOENT);
  CHECK_FAILS(remove("outer/inner"), -1, EACCES);

  // Has to be taken before the directory changes, as below_here starts from the current one. It
  // holds the spelling used at creation, which _getcwd must report even after a change to
  // "OUTER/INNER".
  const char* inner = below_here("\\Outer\\inner");
  CHECK_EQ(_chdir("OUTER/INNER"), 0);
  CHECK_STR(_getcwd(buffer, sizeof buffer), inner);
  // The directory is empty, but it is the current one, and that is reason enough to refuse.
  CHECK_FAILS(_rmdir(inner), -1, EACCES);
  CHECK_EQ(_chdir("\\"), 0);
  CHECK_STR(_getcwd(buffer, 4), "C:\\");
  // Going back to start comes first: the relative name needs it, and inner can go only when it is
  // no longer current.
  CHECK(_chdir(start) == 0 && _rmdir("outer/inner") == 0);
  free(start);

  // Drive 4 is D, which does not exist in this test; the drives scenario below runs with one.
  CHECK(_chdrive(4) == -1 && errno == ERT_HOSTERR && _getdrive() == 3);
  CHECK_FAILS(_getdcwd(4, NULL, 0), NULL, ERT_HOSTERR);
}

static volatile int moving;
static char home_directory[_MAX_PATH], deep_directory[_MAX_PATH];

static void move_back_and_forth(void* unused) {
  (void)unused;
  // Both paths are absolute, so each change works wherever the one before it led.
  for (int deep = 0; moving; deep = !deep) _chdir(deep ? deep_directory : home_directory);
}

/* The directory may grow between the measure of its text and the fill, as another thread changes it. */
TEST(a_new_buffer_holds_a_directory_that_another_thread_changes) {
  _getcwd(home_directory, sizeof home_directory);
  strcat(strcpy(deep_directory, home_directory), "\\a_name_that_makes_the_text_of_the_directory_much_longer");
  CHECK_EQ(_mkdir(deep_directory), 0);
  moving = 1;
  unsigned mover = _beginthread(move_back_and_forth, NULL, 65536, NULL);
  int wrong = 0;
  // The unsigned difference stays right when the tick counter wraps round, so the loop lasts 300
  // ms in that case too.
  for (unsigned start = _SysGetTickCount(); _SysGetTickCount() - start < 300;) {
    char* directory = _getcwd(NULL, 0);
    // Whichever directory was current, the text must be one of the two in full. A null result or a
    // mixture counts as wrong.
    wrong += !directory || (strcmp(directory, home_directory) && strcmp(directory, deep_directory));
    free(directory);
  }
  moving = 0;
  // The mover must have ended before the next line, or it could step into the deep directory again
  // and make _rmdir fail.
  _SysWaitThread(mover);
  CHECK_EQ(wrong, 0);
  CHECK(_chdir(home_directory) == 0 && _rmdir(deep_directory) == 0);
}

SCENARIO(drives) {
  char buffer[_MAX_PATH], home[_MAX_PATH];
  _getcwd(home, sizeof home);
  /* D stands for this directory, which is empty yet and not the current one. */
  CHECK_EQ(_chdir("\\"), 0);
  // The directory is refused as the root of a drive. "D:" means the same place, since D's own
  // current directory is still its root.
  CHECK_FAILS(_rmdir("d:\\"), -1, EACCES);
  CHECK_FAILS(_rmdir("D:"), -1, EACCES);
  CHECK_EQ(_chdir(home), 0);
  // Changing to "d:sub" moves the directory that D remembers and leaves C the current drive, so
  // _getcwd still answers with home.
  CHECK(_mkdir("Sub") == 0 && _chdir("d:sub") == 0 && _getdrive() == 3);
  CHECK_STR(_getdcwd(4, buffer, sizeof buffer), "D:\\Sub");
  CHECK_STR(_getcwd(buffer, sizeof buffer), home);
  CHECK_STR(full("d:"), "D:\\Sub");
  // From D:\Sub the first ".." reaches the root and the other two stay there, which leaves D:\x.
  CHECK_STR(full("d:..\\..\\..\\x"), "D:\\x");
  touch("D:one");
  CHECK_EQ(_access("Sub/one", 0), 0);
  // Both letters lead into the same tree of the host, yet a rename between two drives is refused
  // with EXDEV.
  CHECK_FAILS(rename("D:one", "C:two"), 1, EXDEV);
  CHECK_FAILS(_chdrive(5), -1, ERT_HOSTERR);

  struct stat status;
  CHECK(_chdrive(4) == 0 && _stat("\\sub\\one", &status) == 0 && status.st_dev == 3);
  // The command has to start in D's current directory: there "one" is found, and there "listed"
  // appears.
  CHECK_EQ(system("ls one > listed"), 0);
  CHECK_STR(read_file("D:/Sub/listed", NULL), "one\n");
  // The first step leads from Sub to the root; the second succeeds without moving.
  CHECK(_chdir("..") == 0 && _chdir("..") == 0);
  CHECK_STR(_getcwd(buffer, sizeof buffer), "D:\\");
  CHECK_EQ(_chdrive(3), 0);
  CHECK_STR(_getcwd(buffer, sizeof buffer), home);
}

/* The second byte of this character is a backslash's. */
SCENARIO(double_byte) {
  touch("\x83\x5Cx");
  // Linux compares names byte for byte, so its "exists" proves that touch stored these three bytes
  // and did not take 0x5C for a separator.
  CHECK_EQ(linux_call(kLinuxSymlink, (long)".", (long)"\x83\x5Cx", 0), -17 /* it exists */);

  char directory[8], name[8], path[16];
  _splitpath("\x83\x5C\\\x83\x5C", NULL, directory, name, NULL);
  CHECK(strcmp(directory, "\x83\x5C\\") == 0 && strcmp(name, "\x83\x5C") == 0);
  // The directory's last byte equals a backslash but belongs to a character, so _makepath still
  // has to add a separator.
  _makepath(path, NULL, "\x83\x5C", name, NULL);
  CHECK_STR(path, "\x83\x5C\\\x83\x5C");

  /* Without the backslash that it needs, the directory would run into the name of the file above. */
  char found[_MAX_PATH];
  CHECK_EQ(_mkdir("\x83\x5C"), 0);
  touch("\x83\x5C\\x");
  _putenv("PLACES=\x83\x5C");
  _searchenv("x", "PLACES", found);
  CHECK_STR(found, "\x83\x5C\\x");

  /* With or without a separator after it, TMP names that directory, and the temporary names lie in it. */
  static const char* const settings[] = {"TMP=\x83\x5C", "TMP=\x83\x5C\\"};
  for (size_t i = 0; i < sizeof settings / sizeof *settings; ++i) {
    _putenv(settings[i]);
    const char* temporary = tmpnam(NULL);
    // The three bytes are the character and one separator. No further backslash may follow, or the
    // setting that already ends in one would have been given a second.
    CHECK(temporary && strncmp(temporary, "\x83\x5C\\", 3) == 0 && !strchr(temporary + 3, '\\'));
  }
}

TEST(full_paths) {
  CHECK_STR(full(NULL), below_here(""));
  CHECK_STR(full("c:"), below_here(""));
  // "." and the doubled slash vanish, ".." takes back "b", and the final separator is dropped: a,
  // b, back to a, then c.
  CHECK_STR(full("a/./b//..\\c\\"), below_here("\\a\\c"));
  CHECK_STR(full("\\"), "C:\\");
  CHECK_STR(full("/../.."), "C:\\");
  char buffer[_MAX_PATH + 1] = "";
  // "C:\abc" has six characters and needs seven bytes with its terminator, so 6 fails and 7
  // succeeds.
  CHECK_FAILS(_fullpath(buffer, "\\abc", 6), NULL, ERANGE);
  CHECK_STR(_fullpath(buffer, "\\abc", 7), "C:\\abc");
  // The buffer's extra last byte stays zero, so the name is exactly _MAX_PATH characters long.
  // That is too long even for a result that _fullpath allocates itself.
  CHECK_FAILS(_fullpath(NULL, memset(buffer, 'x', _MAX_PATH), 0), NULL, ERANGE);
  CHECK_FAILS(_fullpath(NULL, "q:x", 0), NULL, ERT_HOSTERR);

  _mkdir("far");
  _mkdir("far/away");
  make_link("far/away", "shortcut");
  // The link is followed before ".." applies: far/away, then up to far, then x. Working on the
  // text alone would give x in the current directory.
  CHECK_STR(full("shortcut/../x"), below_here("\\far\\x"));
}

TEST(splitting_and_joining) {
  // Each row is a whole path followed by its drive, directory, name and extension. The last dot
  // starts the extension, a dot in a directory does not count, and ".rc" is all extension. The
  // loop also joins the parts and expects the same path, slashes included.
  static const char* const cases[][5] = {{"c:\\x\\y.tar.gz", "c:", "\\x\\", "y.tar", ".gz"},
                                         {"y", "", "", "y", ""},
                                         {"a.b/c", "", "a.b/", "c", ""},
                                         {"d:.rc", "d:", "", "", ".rc"},
                                         {"", "", "", "", ""}};
  char parts[4][16], path[32];
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    _splitpath(cases[i][0], parts[0], parts[1], parts[2], parts[3]);
    for (int part = 0; part < 4; ++part) CHECK_STR(parts[part], cases[i][part + 1]);
    _makepath(path, parts[0], parts[1], parts[2], parts[3]);
    CHECK_STR(path, cases[i][0]);
  }
  _splitpath("c:/a/b.c", NULL, NULL, parts[2], NULL);
  // Only the first letter of "drive" is used, and the missing colon, backslash and dot are
  // supplied.
  _makepath(path, "drive", "dir", parts[2], "ext");
  CHECK_STR(path, "d:dir\\b.ext");
}

TEST(removing_and_renaming) {
  touch("old");
  touch("taken");
  CHECK_FAILS(rename("old", "TAKEN"), 1, EACCES);
  CHECK_FAILS(rename("old", "missing/new"), 1, ENOENT);
  CHECK_FAILS(rename("missing", "new"), 1, ENOENT);
  CHECK_FAILS(remove(""), -1, ENOENT);
  // An open stream, even one that only reads, keeps the file from being renamed or removed, which
  // Linux by itself would allow.
  FILE* stream = fopen("old", "r");
  CHECK_FAILS(rename("old", "new"), 1, EBUSY);
  CHECK_FAILS(remove("old"), -1, EBUSY);
  fclose(stream);
  // A "dd:" name stands for the file named in the environment variable, so the rename produces
  // "new", which _unlink then finds as "NEW".
  _putenv("dd:target=new");
  CHECK(rename("old", "dd:target") == 0 && _unlink("NEW") == 0);
  CHECK_FAILS(remove("new"), -1, ENOENT);

  /* The name in another case is the file itself, unless a file of that very spelling exists. */
  touch("spelt");
  CHECK_EQ(rename("spelt", "./Spelt"), 0);
  CHECK(linux_call(kLinuxAccess, (long)"Spelt", 0, 0) == 0 &&
        linux_call(kLinuxAccess, (long)"spelt", 0, 0) != 0);
  // Linux puts "spelt" beside "Spelt". The target is now a separate file, and the rename that
  // worked before must be refused.
  _close(linux_call(kLinuxOpen, (long)"spelt", kLinuxWriteOnly | kLinuxCreate, 0644));
  CHECK_FAILS(rename("spelt", "Spelt"), 1, EACCES);
  CHECK(linux_call(kLinuxAccess, (long)"spelt", 0, 0) == 0);

  // A memory file may share its name with a file on disk, and while it exists the name means the
  // memory file. It outlives fclose, so "second" is still there to block the rename.
  stream = fopen("taken", "wb,type=memory");
  CHECK_FAILS(remove("taken"), -1, EBUSY);
  CHECK_FAILS(rename("taken", "other"), 1, EBUSY);
  fclose(stream);
  fclose(fopen("second", "wb,type=memory"));
  CHECK_FAILS(rename("taken", "second"), 1, EEXIST);
  CHECK(remove("second") == 0 && rename("taken", "second") == 0 && remove("second") == 0);
  // The renames and removals above hit memory files only; the disk file of the same name keeps its
  // text.
  CHECK_STR(read_file("taken", NULL), "12345");
}

TEST(a_file_in_use_is_kept_when_no_handle_is_left_to_look_with) {
  enum { kLinuxDup = 41, kFewHandles = 64 };
  int fillers[kFewHandles], count = 0;
  unsigned limit, lowered;
  touch("busy");
  int handle = _sopen("busy", O_RDONLY, SH_DENYRW);
  // The first argument is a change to the limit, so 0 merely reads it. The next call lowers it to
  // 64; with a limit of 1024 the change would be -960.
  HostAdjustMaxHandles(0, &limit);
  HostAdjustMaxHandles(kFewHandles - (int)limit, &lowered);
  while (count < kFewHandles && (fillers[count] = linux_call(kLinuxDup, 0, 0, 0)) >= 0) ++count;
  // With no handle free, it cannot be found out whether the file is in use. The call must fail
  // with the host's error instead of removing the file.
  CHECK_FAILS(remove("busy"), -1, ERT_HOSTERR);
  CHECK_EQ(_doserrno, HOST_ERROR_TOO_MANY_HANDLES);
  CHECK_FAILS(rename("busy", "moved"), 1, ERT_HOSTERR);
  while (count) _close(fillers[--count]);
  // Undoes the lowering; with handles to be had again, the same remove reports EBUSY.
  HostAdjustMaxHandles((int)limit - kFewHandles, &lowered);
  CHECK_FAILS(remove("busy"), -1, EBUSY);
  _close(handle);
  CHECK(rename("busy", "moved") == 0 && remove("moved") == 0);
}

TEST(copying) {
  touch("original");
  CHECK_EQ(_SysCopyFile("original", "copy", 0), 0);
  CHECK_EQ(_SysCopyFile("original", "copy", 0), HOST_ERROR_ACCESS_DENIED);
  CHECK_EQ(_SysCopyFile("original", "copy", HOST_COPY_APPEND), 0);
  // "COPY" is the source itself in another case. The refusal must come before the target is
  // emptied, so the ten characters are still there below.
  CHECK_EQ(_SysCopyFile("copy", "COPY", HOST_COPY_REPLACE), HOST_ERROR_SHARING);
  CHECK_STR(read_file("copy", NULL), "1234512345");
}

/* A copy is a new file, and gets no bit that the process's mask takes away, as a file made any other way. */
TEST(a_copy_keeps_to_the_permission_mask) {
  // The record of stat64 on 32-bit x86 has the mode at byte 16, which is word 4 of the array.
  enum { kLinuxChmod = 15, kLinuxUmask = 60, kLinuxStat64 = 195, kModeWord = 4 };
  // The program's 0755 loses the bits of the mask: without 022 it stays 0755, without 077 it is
  // 0700, without 027 it is 0750.
  static const struct { long mask, expected; } cases[] = {{022, 0755}, {077, 0700}, {027, 0750}};
  touch("program");
  linux_call(kLinuxChmod, (long)"program", 0755, 0);
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    unsigned status[24];
    long mask = linux_call(kLinuxUmask, cases[i].mask, 0, 0);
    CHECK_EQ(_SysCopyFile("program", "copied", 0), 0);
    // Put back straight after the copy, before the checks, so that the narrow mask affects nothing
    // else.
    linux_call(kLinuxUmask, mask, 0, 0);
    CHECK_EQ(linux_call(kLinuxStat64, (long)"copied", (long)status, 0), 0);
    CHECK_EQ(status[kModeWord] & 0777, cases[i].expected);
    CHECK_EQ(remove("copied"), 0);
  }
}

// Counts the first match and then each further one. A search that finds nothing returns 0 and has
// no handle to close; otherwise the handle is closed here, and a second close must be refused.
static int count_matches(const char* pattern) {
  HostSearch search;
  _FindRecord found;
  if (_SysFindFirst(&search, pattern, &found)) return 0;
  int count = 1;
  while (_SysFindNext(search, &found) == 0) ++count;
  CHECK(_SysFindClose(search) == 0 && _SysFindClose(search) == HOST_ERROR_BAD_HANDLE);
  return count;
}

TEST(searches) {
  _mkdir("lib");
  _mkdir("lib/folder.c");
  touch("lib/a.c");
  touch("lib/Bb.C");
  touch("lib/plain");
  touch("plain");
  // Matches a.c and Bb.C. The directory folder.c fits the pattern but is not counted.
  CHECK_EQ(count_matches("LIB\\*.c"), 2);
  CHECK_EQ(count_matches("lib/?.c"), 1);
  // "*.*" takes in "plain", which has no dot, so the count is three.
  CHECK_EQ(count_matches("lib/*.*"), 3);
  CHECK_EQ(count_matches("lib/bb.c"), 1);
  CHECK_EQ(count_matches("lib/folder.c"), 0);

  char found[512];
  // Empty entries, a directory that does not exist and a drive that does not exist are passed over
  // until lib is reached.
  _putenv("PLACES=;missing;q:;;lib");
  _searchenv("a.c", "PLACES", found);
  CHECK_STR(found, "lib\\a.c");
  _searchenv("plain", "PLACES", found);
  // The name exists in lib too, but the current directory comes first and gives a full path.
  CHECK_STR(found, below_here("\\plain"));
  _searchenv("absent", "PLACES", found);
  CHECK_STR(found, "");

  // The list may name a directory too long for a result of 256 bytes; it is passed over.
  char just_fits[_MAX_PATH], too_long[_MAX_PATH], expected[_MAX_PATH], file[_MAX_PATH];
  static char list[3 * _MAX_PATH];
  memset(just_fits, 'd', 251);  // with a backslash, "a.c" and the terminator: 256 bytes
  just_fits[251] = '\0';
  // The "e" after %s is a plain letter: it makes this name 252 characters long, so that its result
  // would need 257 bytes. It stands first in the list and must not end the search.
  sprintf(too_long, "%se", just_fits);
  const char* directories[] = {just_fits, too_long};
  for (size_t i = 0; i < COUNT_OF(directories); ++i) {
    _mkdir(directories[i]);
    touch(strcat(strcpy(file, directories[i]), "/a.c"));
  }
  sprintf(list, "PLACES=%s;%s;lib", too_long, just_fits);
  _putenv(list);
  char* result = before_protected_page(256);
  _searchenv("a.c", "PLACES", result);
  CHECK_STR(result, strcat(strcpy(expected, just_fits), "\\a.c"));
}

/* Memory has run out for the system's library too, on which the host does its work. */
SCENARIO(names_are_matched_without_memory) {
  touch("lower.txt");
  starve_system_library();
  errno = 0;
  FILE* stream = fopen("LOWER.TXT", "r");
  // The error is saved and memory given back before the first check, so that no check runs while
  // memory is short.
  int error = errno;
  feed_system_library();
  CHECK_EQ(error, 0);
  CHECK(stream && fgetc(stream) == '1' && fclose(stream) == 0);
}

TEST(tmpnam) {
  // Each row pairs a setting with the start expected of the name. Blanks and the semicolon are
  // trimmed; a directory that is missing, is a file or ends in two slashes gives way to ".\".
  static char* const settings[][2] = {{"TMP", ".\\"},        {"TMP= temp\\;  ", "temp\\"},
                                      {"TMP=temp//", ".\\"}, {"TMP=missing", ".\\"},
                                      {"TMP=c:/", "c:/"},    {"TMP=a_file", ".\\"}};
  _mkdir("temp");
  touch("a_file");
  char first[L_tmpnam], planted[L_tmpnam];
  for (size_t i = 0; i < COUNT_OF(settings); ++i) {
    _putenv(settings[i][0]);
    size_t length = strlen(settings[i][1]);
    CHECK(tmpnam(first) && strncmp(first, settings[i][1], length) == 0);
    CHECK_STR(first + length + 8, ".CTN");
  }

  /* The next names are taken: by a file, by links that lead nowhere and to themselves, and by a memory file.
   */
  int counter = atoi(first + 5);
  sprintf(planted, "%.5s%05d.CTN", first, counter + 1);
  touch(planted);
  // Starts at first + 2 to leave out ".\", because these names go straight to Linux.
  sprintf(planted, "%.3s%05d.CTN", first + 2, counter + 2);
  make_link("nowhere", planted);
  sprintf(planted, "%.3s%05d.CTN", first + 2, counter + 3);
  make_link(planted, planted);
  sprintf(planted, "%.5s%05d.CTN", first, counter + 4);
  fclose(fopen(planted, "wb,type=memory"));
  sprintf(planted, "%.5s%05d.CTN", first, counter + 5);
  CHECK_STR(tmpnam(NULL), planted);
}

TEST(tempnam) {
  _putenv("TMP");
  _mkdir("chosen");
  char *first = _tempnam("chosen", "abc"), *second = _tempnam("chosen/", NULL);
  // "chosen\abc" is ten characters, and five letters or digits fill the name up to eight. Without
  // a prefix the name has eight as well, so ".C2T" starts at 15 in both results.
  CHECK(strncmp(first, "chosen\\abc", 10) == 0 &&
        strspn(first + 10, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") == 5);
  CHECK_STR(first + 15, ".C2T");
  CHECK_STR(second + 15, ".C2T");
  // A prefix of eight or more characters is used whole with nothing added. With no such directory
  // and no TMP, the name falls to the root.
  CHECK_STR(_tempnam("missing", "eightplus"), "\\eightplus.C2T");
  _putenv("TMP=chosen");
  touch("chosen/eightish.C2T");
  // TMP goes before the directory given. The eight-letter prefix leaves nothing to vary, and its
  // one name is taken, so no name can be made.
  CHECK_FAILS(_tempnam(".", "eightish"), NULL, 0);
}
