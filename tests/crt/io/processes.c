/* Child processes. The program is its own child, by way of its SCENARIOs. */
#include <direct.h>
#include <fcntl.h>
#include <process.h>
#include <qel/sys.h>
#include <share.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/utime.h>

#include "check.h"

enum { kLinuxChmod = 15, kLinuxAlarm = 27, kLinuxSignal = 48, kLinuxSymlink = 83 };

#define SELF (test_arguments[0])

/* Lets the program be started under another name without copying it. */
static void link_self(const char* name) { linux_call(kLinuxSymlink, (long)SELF, (long)name, 0); }
static const char* output(void) { return read_file("output", NULL); }

/* The child that most tests start. It writes its arguments in brackets to "output", followed by
   NOTE if that is set, and ends with 42, by which the parent knows that this code ran. */
SCENARIO(echo) {
  FILE* out = fopen("output", "wb");
  for (char** argument = test_arguments; *argument; ++argument) fprintf(out, "[%s]", *argument);
  fprintf(out, "%s", getenv("NOTE") ? getenv("NOTE") : "");
  exit(42);
}

/* Ends with 1 if the write to the inherited number works and with 0 if not, the reverse of the
   usual meaning of an exit code. */
SCENARIO(write_to) { exit(_write(atoi(test_arguments[2]), "mine", 4) == 4); }

TEST(arguments) {
  /* No shell stands between parent and child, so its special characters and the final backslashes
     arrive unchanged. */
  CHECK_EQ(_spawnl(P_WAIT, SELF, "my name", "echo", "$(x);`y`|*>'z'&\n", "C:\\dir\\", NULL), 42);
  CHECK_STR(output(), "[my name][echo][$(x);`y`|*>'z'&\n][C:\\dir\\]");
  /* Arguments are split again on the child's side: an unquoted blank makes two of "a b", quotes
     hold "c d" together, an empty pair gives an empty argument, and a backslash before a quote or
     another backslash is taken off. */
  _spawnl(P_WAIT, SELF, "n", "echo", "a b", "\"c d\"", "\"\"", "e\\\"f", "\"g\\\\\"", NULL);
  CHECK_STR(output(), "[n][echo][a][b][c d][][e\"f][g\\]");
}

TEST(every_form) {
  /* The empty string in front must not be taken for the end of the environment; NOTE=given behind
     it has to reach the child. */
  char *argv[] = {"n", "echo", NULL}, *envp[] = {"", "NOTE=given", NULL};
  _mkdir("bin");
  link_self("bin/listed.exe");
  /* Steps back from the value to the start of its entry, so the copy reads "PATH=..." and can be
     handed to _putenv as it is at the end. */
  char* path = strdup(getenv("PATH") - strlen("PATH="));
  _putenv("NOTE=inherited");
  _putenv("PATH=missing;bin");
/* The old output is removed first, so a child that did not run cannot pass by what an earlier one
   left. */
#define RUNS(call, note) (remove("output"), CHECK_EQ(call, 42) && CHECK_STR(output(), "[n][echo]" note))
  RUNS(_spawnv(P_WAIT, SELF, argv), "inherited");
  RUNS(_spawnve(P_WAIT, SELF, argv, envp), "given");
  RUNS(_spawnvp(P_WAIT, "listed", argv), "inherited");
  RUNS(_spawnvpe(P_WAIT, "listed", argv, envp), "given");
  RUNS(_spawnle(P_WAIT, SELF, "n", "echo", NULL, envp), "given");
  /* Trailing blanks are dropped, case is ignored and ".exe" is supplied. */
  RUNS(_spawnlp(P_WAIT, "LISTED  ", "n", "echo", NULL), "inherited");
  RUNS(_spawnlpe(P_WAIT, "listed.exe", "n", "echo", NULL, envp), "given");
  /* The forms without "p" do not search PATH. In the next line the final dot says that the name
     has no extension, so ".exe" is not added. */
  CHECK_FAILS(_spawnv(P_WAIT, "listed", argv), -1, ENOENT);
  CHECK_FAILS(_spawnvp(P_WAIT, "listed.", argv), -1, ENOENT);
  _putenv(path);
  _putenv("NOTE");
}

/* The first three arguments travel in registers, past slots that hold rubbish. */
TEST(call_with_a_marker) {
  int result = P_WAIT;
  const char *path = SELF, *name = "marked", *scenario = "echo";
  /* Pushes from the last argument to the first: the null, the scenario, then three slots of -1 for
     the register arguments. The callee has to skip those slots. Five pushes of four bytes are the
     20 taken off afterwards. */
  __asm__ volatile(
      "pushl $0; pushl %3; pushl $-1; pushl $-1; pushl $-1; call _spawnl;"
      ".byte 0xA9; .long 0x540000; addl $20, %%esp"
      : "+a"(result), "+d"(path), "+c"(name)
      : "S"(scenario)
      : "memory");
  CHECK_EQ(result, 42);
  CHECK_STR(output(), "[marked][echo]");
}

TEST(finding_the_program) {
  link_self("plain");
  CHECK_EQ(_spawnl(P_WAIT, "plain", "", "echo", NULL), 42);
  /* An empty first argument is replaced by the name under which the program was found. Once
     plain.exe exists it is preferred, and the name then carries the ".EXE" that was tried. */
  CHECK_STR(output(), "[plain][echo]");
  link_self("plain.exe");
  CHECK_EQ(_spawnl(P_WAIT, "plain", "", "echo", NULL), 42);
  CHECK_STR(output(), "[plain.EXE][echo]");
  /* As long as a Linux name may be, so that the name with ".EXE" cannot exist. */
  char longest[256] = "";
  link_self(memset(longest, 'n', sizeof longest - 1));
  CHECK_EQ(_spawnl(P_WAIT, longest, "n", "echo", NULL), 42);

  write_file("false", "only data", 9);
  /* The data file in the current directory is no program, so the search goes on along PATH to the
     system's own false, which ends with 1. */
  CHECK_EQ(_spawnlp(P_WAIT, "false", NULL), 1);
  /* The inner quotes keep "exit 255" one argument for sh, and 255 must not turn into -1, the sign
     of a failed start. */
  CHECK_EQ(_spawnl(P_WAIT, "\\bin\\sh", "sh", "-c", "\"exit 255\"", NULL), 255);
}

/* The last pair's second byte is a backslash's, so the dot before it begins the name's extension, and no
 * ".EXE" is tried first. */
SCENARIO(double_byte_names) {
  link_self("p.q\x83\x5Cr");
  /* If the name with ".EXE" were tried first, the start would meet this data and fail instead of
     giving 42. */
  write_file("p.q\x83\x5Cr.EXE", "only data", 9);
  CHECK_EQ(_spawnl(P_WAIT, "p.q\x83\x5Cr", "", "echo", NULL), 42);
}

TEST(start_failures) {
  CHECK_FAILS(_spawnl(3, SELF, "n", NULL), -1, EINVAL);
  CHECK_FAILS(_spawnlp(P_WAIT, "no-such-program", "n", NULL), -1, ENOENT);
  /* A name of nothing but blanks is empty once they are dropped. _execl returns here only because
     it fails. */
  CHECK_FAILS(_execl("  ", "n", NULL), -1, ENOENT);
  write_file("text.exe", "echo", 4);
  CHECK_FAILS(_spawnl(P_WAIT, "text", "n", NULL), -1, ENOEXEC);
  /* A file with the .exe extension that holds no program ends the search with ENOEXEC, unlike the
     bare "false" above, which was passed over. */
  CHECK_FAILS(_spawnlp(P_WAIT, "text", "n", NULL), -1, ENOEXEC);
  write_file("script", "#!/bin/sh\nexit 6\n", 17);
  CHECK_FAILS(_spawnl(P_NOWAIT, "script", "n", NULL), -1, EACCES);
  linux_call(kLinuxChmod, (long)"script", 0755, 0);
  CHECK_EQ(_spawnl(P_WAIT, "script", "n", NULL), 6);

  char start[600];
  int self = _open(SELF, O_RDONLY | O_BINARY);
  /* The first 600 bytes keep the program's header but little of what it describes. The fault must
     be reported as a failed start, not as a child that dies. */
  write_file("cut.exe", start, _read(self, start, sizeof start));
  _close(self);
  linux_call(kLinuxChmod, (long)"cut.exe", 0755, 0);
  CHECK_FAILS(_spawnl(P_WAIT, "cut", "n", NULL), -1, ENOEXEC);
  /* None of the failed starts, P_NOWAIT included, may leave a child behind to be collected. */
  CHECK_FAILS(_wait(NULL), -1, ECHILD);
}

TEST(inherited_handles) {
  char number[12];
  int shared = _open("inherited", O_WRONLY | O_CREAT, 0x180);
  int private = _open("private", O_WRONLY | O_CREAT | O_NOINHERIT, 0x180);
  /* An open file keeps its number in the child, which can write to it; the one opened with
     O_NOINHERIT is closed there, so the child's write fails and it ends with 0. */
  CHECK_EQ(_spawnl(P_WAIT, SELF, "n", "write_to", _itoa(shared, number, 10), NULL), 1);
  CHECK_EQ(_spawnl(P_WAIT, SELF, "n", "write_to", _itoa(private, number, 10), NULL), 0);
  _close(shared);
  _close(private);
  CHECK_STR(read_file("inherited", NULL), "mine");
}

/* Returns at once with the child's number, so the caller has to collect the child. */
static int start_shell(const char* command) { return _spawnlp(P_NOWAIT, "cmd", "cmd", "/c", command, NULL); }

TEST(waiting) {
  /* The slow child waits for the file "go", which appears only after the checks on the quick one,
     so the order of their ends is certain. */
  int status, slow = start_shell("until test -e go; do sleep 0.05; done; exit 7"),
              quick = start_shell("exit 9");
  /* An exit code stands in the status's second byte: 9 gives 9 << 8, or 2304. Once collected, the
     child is unknown to the next wait. */
  CHECK(_wait(&status) == quick && status == 9 << 8);
  CHECK_FAILS(_cwait(&status, quick, WAIT_CHILD), -1, ECHILD);
  CHECK_FAILS(_cwait(&status, slow, 2), -1, EINVAL);
  write_file("go", "", 0);
  CHECK(_cwait(&status, slow, WAIT_CHILD) == slow && status == 7 << 8);

  CHECK_FAILS(_cwait(&status, start_shell("kill -9 $$"), WAIT_CHILD), -1, ERT_CHILDFAIL);
  /* Death by a signal is a failed wait with its own status, and system reports it as 99. */
  CHECK_EQ(status, HOST_END_KILLED);
  CHECK_EQ(system("kill -9 $$"), 99);

  int parent = start_shell("(sleep 0.3; echo late > output) & exit 3");
  /* The shell ends at once with 3 while its background part still sleeps. Waiting for
     grandchildren must last until that part has written "late", yet return the shell's code. */
  CHECK(_cwait(&status, parent, WAIT_GRANDCHILD) == parent && status == 3 << 8);
  CHECK_STR(output(), "late\n");
}

static int open_handles(void) {
  int count = 0;
  unsigned mode;
  for (int handle = 0; handle < 4096; ++handle) count += _SysQueryFHState(handle, &mode) == 0;
  return count;
}

/* Leaves its result to be collected. */
static void wait_for_end(int child) {
  char name[32], stat[256];
  sprintf(name, "/proc/%d/stat", child);
  for (;; _SysSleep(1)) {
    int handle = _sopen(name, O_RDONLY | O_BINARY, SH_DENYNO), length = _read(handle, stat, sizeof stat - 1);
    _close(handle);
    /* If the process is gone, the open or the read fails and the text is empty, so no ")" is found
       and the wait ends. */
    stat[length > 0 ? length : 0] = '\0';
    /* The program's name stands in brackets and may itself contain one, so the last is sought. In
       "12 (true) Z" the state is two characters after it; Z means ended but not yet collected. */
    const char* state = strrchr(stat, ')');
    if (!state || state[2] == 'Z') return;
  }
}

TEST(children_nobody_waits_for_keep_no_handles) {
  enum { kChildren = 40 };
  int children[kChildren], before = open_handles();
  for (int i = 0; i < kChildren; ++i) children[i] = _spawnl(P_NOWAIT, "/bin/true", "true", NULL);
  for (int i = 0; i < kChildren; ++i) wait_for_end(children[i]);
  start_shell("exit 0"); /* the only one that may still run */
  /* One handle more is allowed, for the shell just started; the forty that have ended may hold
     none although nobody has waited for them. */
  CHECK(open_handles() <= before + 1);
  for (int i = 0; i <= kChildren; ++i) _wait(NULL);
}

/* A program that closes every number it did not open leaves the host the pipe by which it follows a child:
 * else the host, once the child is waited for, would close the file that the program opened under it. */
TEST(closing_unopened_handles_takes_none_of_the_hosts) {
  enum { kFiles = 300 };
  int child = _spawnl(P_NOWAIT, SELF, "n", "echo", NULL), files[kFiles];
  for (int handle = 3; handle < 1024; ++handle) _close(handle);
  /* The files fill the numbers just freed. Had the host's pipe been closed as well, one of them
     would sit on its number and be closed when the child is collected, and its write below would
     fail. */
  for (int i = 0; i < kFiles; ++i) {
    char name[16];
    sprintf(name, "f%d", i);
    files[i] = _open(name, O_CREAT | O_RDWR, S_IREAD | S_IWRITE);
  }
  int status;
  CHECK_EQ(_cwait(&status, child, WAIT_CHILD), child);
  int written = 0;
  for (int i = 0; i < kFiles; ++i) written += _write(files[i], "x", 1) == 1;
  CHECK_EQ(written, kFiles);
  for (int i = 0; i < kFiles; ++i) _close(files[i]);
}

/* _utime calls it while it holds the file open. */
static int utime_handle_inherited = -1;
HostError HostSetFileInfo(HostHandle handle, unsigned level, const HostFileInfo* info, unsigned size) {
  (void)handle, (void)level, (void)info, (void)size;
  /* The shell's child lists the handles it inherited, and grep succeeds only if the file is among
     them. The starting value of -1 makes the test fail also if this function does not run. */
  utime_handle_inherited = system("ls -l /proc/self/fd | grep -q utime_target") == 0;
  return HOST_OK;
}

TEST(a_child_does_not_inherit_the_handle_of_utime) {
  write_file("utime_target", "", 0);
  CHECK_EQ(_utime("utime_target", NULL), 0);
  CHECK_EQ(utime_handle_inherited, 0);
}

static void run_commands(void* failures) {
  for (int i = 0; i < 5; ++i) *(int*)failures += system("exit 5") != 5;
  /* A thread other than the first has the keyboard's signals blocked. */
  *(int*)failures += system("kill -INT $$; exit 1") != 99;
}

TEST(wait_leaves_other_threads_their_children) {
  /* The child sleeps while the other thread runs its commands. If _wait took one of those, it
     would return the wrong number, and that thread's system call would miss its exit code. */
  int failures = 0, child = start_shell("sleep 0.5");
  int thread = _beginthread(run_commands, NULL, 65536, &failures);
  CHECK_EQ(_wait(NULL), child);
  _SysWaitThread(thread);
  CHECK_EQ(failures, 0);
}

static volatile int keep_opening = 1;

/* Linux would let an open file be removed, but the library refuses one in use. A child that held a
   copy of this handle for a moment while starting would make remove fail here. */
static void open_and_remove(void* failures) {
  while (keep_opening) {
    FILE* stream = fopen("fleeting", "w");
    *(int*)failures += !stream || fclose(stream) || remove("fleeting");
  }
}

TEST(a_starting_child_keeps_no_file_in_use) {
  int failures = 0, thread = _beginthread(open_and_remove, NULL, 65536, &failures);
  for (int i = 0; i < 60; ++i) _spawnl(P_WAIT, "/bin/true", "true", NULL);
  keep_opening = 0;
  _SysWaitThread(thread);
  CHECK_EQ(failures, 0);
}

TEST(commands) {
  CHECK_EQ(system(NULL), 1);
  /* Quotes and blanks reach the shell as written: both blanks survive, the backslash in single
     quotes is plain, and the pipe, the redirection and the exit code all work. */
  CHECK_EQ(system("echo \"a  b\" 'c\\' | tr a A > output; exit 4"), 4);
  CHECK(strncmp(output(), "A  b c\\", 7) == 0);
  link_self("own");
  CHECK_EQ(system("./own echo 'a b' > /dev/null"), 42);
  /* "a b" stays one argument because a shell started the program, whereas the same text passed
     through _spawnl above is split in two. */
  CHECK_STR(output(), "[./own][echo][a b]");

  enum { kLinuxBrokenPipe = 13, kIgnore = 1 };
  /* An ignored signal stays ignored in a child unless it is reset on the way. The shell must still
     die of it, which system reports as 99. */
  linux_call(kLinuxSignal, kLinuxBrokenPipe, kIgnore, 0);
  CHECK_EQ(system("kill -PIPE $$"), 99);

  /* Linux programs get PATH in their own form: the drive C: goes, backslashes turn round,
     semicolons become colons, and the entry on a drive that does not exist is dropped. The
     variable is recognised as "Path" too. */
  static char* const paths[][2] = {{"PATH=C:\\usr\\bin;q:\\gone;sub\\dir;/bin", "/usr/bin:sub/dir:/bin\n"},
                                   {"Path=C:\\usr\\bin;/bin", "/usr/bin:/bin\n"}};
  for (size_t i = 0; i < COUNT_OF(paths); ++i) {
    char* envp[] = {paths[i][0], NULL};
    _spawnle(P_WAIT, "/bin/sh", "sh", "/c", "echo $PATH > output", NULL, envp);
    CHECK_STR(output(), paths[i][1]);
  }

  _putenv("COMSPEC=/bin/bash");
  /* The double brackets are syntax of bash, so 8 comes out only if the shell named in COMSPEC runs
     the command. */
  CHECK_EQ(system("[[ a < b ]] && exit 8"), 8);
  _putenv("COMSPEC=missing.exe");
  CHECK_EQ(system(NULL), 0);
  CHECK_FAILS(system("exit 0"), -1, ENOENT);
  _putenv("COMSPEC");
}

TEST(the_command_processor_is_not_taken_from_the_current_directory) {
  static char old_path[4096];
  _putenv(strcat(strcpy(old_path, "PATH="), getenv("PATH")));
  _putenv("PATH=/usr/bin;/bin");
  static const char* const planted[] = {"CMD.EXE", "bash"};
  for (size_t i = 0; i < COUNT_OF(planted); ++i) {
    /* Each planted script ends with 13, so a result of 13 tells that it ran in place of the real
       shell. */
    write_file(planted[i], "#!/bin/sh\nexit 13\n", 18);
    linux_call(kLinuxChmod, (long)planted[i], 0755, 0);
  }
  CHECK_EQ(system("exit 4"), 4);
  _putenv("COMSPEC=bash");
  CHECK_EQ(system("[[ a < b ]] && exit 5"), 5);
  _putenv("COMSPEC=.\\bash");
  /* Here COMSPEC itself names a directory, so the script in it is used as asked. */
  CHECK_EQ(system("exit 4"), 13);
  _putenv("COMSPEC");
  /* The spawn family still looks in the current directory first. */
  CHECK_EQ(_spawnlp(P_WAIT, "cmd", "cmd", "/c", "exit 4", NULL), 13);
  /* Left behind in this directory, CMD.EXE would be found first by start_shell, which starts "cmd"
     through _spawnlp. */
  for (size_t i = 0; i < COUNT_OF(planted); ++i) remove(planted[i]);
  _putenv(old_path);
}

TEST(environment_larger_than_a_tile) {
  enum { kSize = 70000 };
  char* big = calloc(kSize + 1, 1);
  /* "BIG=" overwrites the first four of 70000 characters, leaving a value of 69996; the extra byte
     from calloc ends the string. LAST shows that entries behind the big one arrive as well. */
  char* envp[] = {memcpy(memset(big, 'x', kSize), "BIG=", 4), "LAST=here", NULL};
  _spawnle(P_WAIT, "/bin/sh", "sh", "/c", "echo ${#BIG} $LAST > output", NULL, envp);
  CHECK_STR(output(), "69996 here\n");
}

TEST(variables_match_without_regard_to_case) {
  /* Names must match over their full length: QEL_PROB is only the start of a variable that is set
     and EL_PROBE only its end, so both must be absent. */
  static const struct {
    const char* name;
    const char* value;
  } cases[] = {
      {"QEL_PROBE", "1"}, {"qel_PROBE_longer", "2"}, {"qEl", "3"},
      {"_qel", "4"},      {"QEL_PROB", NULL},        {"EL_PROBE", NULL},
  };
  _putenv("Qel_Probe=1");
  _putenv("qel_probe_longer=2");
  _putenv("QEL=3");
  _putenv("_QEL=4");
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    const char* value = getenv(cases[i].name);
    if (cases[i].value ? !CHECK(value && strcmp(value, cases[i].value) == 0) : !CHECK(!value))
      say(cases[i].name);
  }
  /* A name without "=" removes the variable, and the longer name that begins the same must stay. */
  _putenv("qEL_PROBE");
  CHECK(!getenv("Qel_Probe") && getenv("QEL_PROBE_LONGER"));
  _putenv("QEL_PROBE_LONGER");
  _putenv("qel");
  _putenv("_qel");
}

static void not_reached(void) { say("FAILED: an exit function ran\n"); }

/* Replacing the program skips its exit functions but must still write out its streams: "kept" sits
   in a buffer that nobody closes. The exit(1) is reached only if the replacement fails. */
SCENARIO(replace_self) {
  atexit(not_reached);
  printf("buffered");
  fputs("kept", fopen("unclosed", "w"));
  _execlp("sh", "sh", "/c", "sleep 0.2; echo child > output; exit 5", NULL);
  exit(1);
}

SCENARIO(overlay) {
  int status, child = _spawnl(P_NOWAIT, SELF, "n", "replace_self", NULL);
  /* The status 0 is that of the replaced program, not the shell's 5. Waiting for grandchildren
     also covers the shell, so its output exists afterwards. */
  CHECK(_cwait(&status, child, WAIT_GRANDCHILD) == child && status == 0);
  CHECK_STR(output(), "child\n");
  CHECK_STR(read_file("unclosed", NULL), "kept");
}

static void write_forever(void* stream) {
  /* A megabyte is far more than a pipe holds by default, so the write blocks with the stream still
     locked. */
  static char block[1 << 20];
  fwrite(block, 1, sizeof block, stream);
}

/* The thread is stuck in a write to a pipe that nobody reads, and holds its stream's lock. */
SCENARIO(replace_self_beside_a_stuck_stream) {
  int ends[2];
  linux_call(kLinuxAlarm, 10, 0, 0); /* ends a hang */
  make_pipe(ends);
  _beginthread(write_forever, NULL, 65536, _fdopen(ends[1], "wb"));
  /* Gives the thread time to get stuck in its write before the program is replaced. */
  _SysSleep(100);
  _execlp("sh", "sh", "/c", "echo child > output", NULL);
}

TEST(replacing_does_not_wait_for_a_stuck_stream) {
  int status, child = _spawnl(P_NOWAIT, SELF, "n", "replace_self_beside_a_stuck_stream", NULL);
  CHECK(_cwait(&status, child, WAIT_GRANDCHILD) == child && status == 0);
  CHECK_STR(output(), "child\n");
}

TEST(modules) {
  unsigned long module;
  CHECK_FAILS(_loadmod("missing", &module), -1, ERT_NOMODULE);
  /* No module was loaded under this number, so freeing it must fail with the host's error. */
  CHECK_FAILS(_freemod(12345), -1, ERT_HOSTERR);
}
