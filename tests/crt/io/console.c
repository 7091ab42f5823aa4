/* The console, through a pseudo-terminal. Each TEST is the user of one SCENARIO, which runs as a child. */
#include <conio.h>
#include <io.h>
#include <process.h>
#include <qel/sys.h>
#include <setjmp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "check.h"

enum { kLinuxOpen = 5, kLinuxKill = 37, kLinuxIoctl = 54, kLinuxSetsid = 66, kLinuxPoll = 168 };
enum { kReadWrite = 2, kNotControlling = 0x100, kCloseOnStart = 0x80000 };
enum { kGetMode = 0x5401, kSetMode = 0x5402, kGetNumber = 0x80045430, kSetLock = 0x40045431 };
enum { kUnreadCount = 0x541B };
enum { kUtf8Input = 0x4000, kLinesAndEcho = 0x0A };

/* The kernel fills this through kGetMode and reads it through kSetMode, so the order and sizes of
   the fields must match its own structure. */
typedef struct {
  unsigned input, output, control, local;
  char characters[20];
} Mode;

/* `user` is the end that types and reads the screen, and `terminal` is the end the child works on,
   kept open here to look at its mode. */
static int user = -1, terminal, child;

static int in_line_mode(int handle) {
  Mode mode;
  linux_call(kLinuxIoctl, handle, kGetMode, (long)&mode);
  return (mode.local & kLinesAndEcho) == kLinesAndEcho;
}

/* `utf8_input` is 0 for a terminal that speaks the code page. */
static void start_on(const char* scenario, unsigned utf8_input) {
  int unlocked = 0, number;
  char name[32];
  Mode mode;
  user = linux_call(kLinuxOpen, (long)"/dev/ptmx", kReadWrite | kNotControlling | kCloseOnStart, 0);
  /* The other end of a new pseudo-terminal cannot be opened until its lock is cleared. */
  linux_call(kLinuxIoctl, user, kSetLock, (long)&unlocked);
  linux_call(kLinuxIoctl, user, kGetNumber, (long)&number);
  sprintf(name, "/dev/pts/%d", number);
  terminal = linux_call(kLinuxOpen, (long)name, kReadWrite | kNotControlling | kCloseOnStart, 0);
  if (terminal < 0) skip("there are no pseudo-terminals");
  linux_call(kLinuxIoctl, terminal, kGetMode, (long)&mode);
  mode.input = (mode.input & ~kUtf8Input) | utf8_input;
  linux_call(kLinuxIoctl, terminal, kSetMode, (long)&mode);
  /* The child finds the terminal's name as test_arguments[2]. The mode is set before it starts, so
     it meets the right input coding from the outset. */
  child = _spawnl(P_NOWAIT, test_arguments[0], "console", scenario, name, NULL);
}

static void start(const char* scenario) { start_on(scenario, kUtf8Input); }

/* The first terminal that a new session opens becomes its own. */
static void attach(void) {
  linux_call(kLinuxSetsid, 0, 0, 0);
  _dup2(linux_call(kLinuxOpen, (long)test_arguments[2], kReadWrite, 0), 0);
}

/* Tells the user that keys can be typed. */
static void prompt(void) {
  /* This call takes the terminal out of line mode before the '>' appears. Keys typed on seeing the
     prompt are then neither echoed by the terminal nor held until Enter. */
  _kbhit();
  _putch('>');
}

static void see(const char* expected) {
  enum { kPatienceMs = 60000 };
  char screen[128] = "";
  struct {
    int handle;
    short wanted, ready;
  } input = {user, 1, 0};
  /* One byte is read for each one expected, so further output waits for the next call. After a
     timeout the shorter text fails the comparison. `expected` must be shorter than the screen
     buffer. */
  for (size_t i = 0; expected[i] && linux_call(kLinuxPoll, (long)&input, 1, kPatienceMs) == 1; ++i)
    _read(user, screen + i, 1);
  CHECK_STR(screen, expected);
}

static void type(const char* keys) { _write(user, keys, strlen(keys)); }

static void let_child_take_the_keys(void) {
  for (int unread = 1, looks = 0; unread && looks < 3000; ++looks) {
    _SysSleep(1);
    linux_call(kLinuxIoctl, terminal, kUnreadCount, (long)&unread);
  }
}

static void let_child_fall_asleep(void) {
  char name[32], status[64];
  sprintf(name, "/proc/%d/stat", child);
  /* The state follows the name in brackets, and S means sleeping. Three such looks in a row are
     needed, since a single one may catch a passing wait. */
  for (int asleep = 0, looks = 0; asleep < 3 && looks < 3000; ++looks) {
    _SysSleep(20);
    int file = linux_call(kLinuxOpen, (long)name, 0, 0);
    _read(file, memset(status, 0, sizeof status), sizeof status - 1);
    _close(file);
    asleep = strstr(status, ") S") ? asleep + 1 : 0;
  }
}

static void finish(int expected_status) {
  int status = -1;
  _cwait(&status, child, WAIT_CHILD);
  CHECK_EQ(status, expected_status);
  /* Whatever way the child ended, the terminal must be back in line mode, with echo. */
  CHECK(in_line_mode(terminal));
  _close(terminal);
  _close(user);
}

SCENARIO(reads_keys) {
  /* What the keys typed in TEST(keys) must give after the first arrow: backspace comes from \177,
     function and cursor keys as pairs led by 0 or 0xE0, and an escape that begins no known key as
     itself. The sequence \033[200~ gives nothing. */
  static const unsigned char expected[] = {'a',  '\r', '\b', 0, 0x3B, 0,   0x86, 0xE0,
                                           0x74, 0xE0, 0x53, 0, 0x3C, 033, 'x',  033};
  attach();
  CHECK_EQ(_kbhit(), 0);
  prompt();
  CHECK(_getch() == 0xE0 && _kbhit() == 255);
  /* Half of the arrow key is still waiting. One character can be pushed back ahead of it, and a
     second is refused. */
  CHECK(_ungetch('u') == 'u' && _ungetch('v') == -1);
  CHECK(_getche() == 'u' && _getch() == 0x48);
  for (size_t i = 0; i < sizeof expected; ++i) CHECK_EQ(_getch(), expected[i]);
  prompt();
  while (!_kbhit()) _SysSleep(5);
  _KeyInfo key;
  /* Peeking leaves the key in place, so _getche still gets the Q and echoes it. */
  CHECK(_SysKbdPeek(&key) == 0 && key.character == 'Q' && key.scan == 0x10);
  CHECK_EQ(_getche(), 'Q');
  CHECK_EQ(_cputs("."), 0);
}

TEST(keys) {
  start("reads_keys");
  see(">");
  type("\033[Aa\r\177\033OP\033[24~\033[1;5C\033[200~\033[3~\033[[B\033x\033");
  see(">");
  type("Q");
  see("Q.");
  finish(0);
}

SCENARIO(reads_lines) {
  char line[16] = {0, 1, 1};
  attach();
  /* A capacity of 0 returns at once without a key. The ones stored beforehand show that the length
     and the terminator are written. */
  CHECK(_cgets(line) == line + 2 && line[1] == 0 && line[2] == 0);
  line[0] = 5;
  prompt();
  CHECK_STR(_cgets(line), "abcde");
  CHECK_EQ(line[1], 5);
  /* \025 drops "gone" and \177 removes the whole three-byte character. The two-byte one goes in
     before c, then Home, Delete and 1 replace the a, which makes five bytes again. */
  CHECK_STR(_cgets(line),
            "1b\xC3\xA9"
            "c");
}

TEST(lines) {
  start("reads_lines");
  see(">");
  type("abx\177cdef\r");
  see("abx\b \bcde\a\r");
  type("gone\025ab\xE2\x82\xAC\177c\033[D\xC3\xA9\033[H\033[3~1\r");
  finish(0);
}

SCENARIO(reads_double_byte_lines) {
  char line[16] = {5};
  attach();
  prompt();
  CHECK_STR(_cgets(line), "\x82\xA0q\x82\xA2");
  line[0] = 8;
  /* The arrow steps over a whole pair, so x lands between the two, and Delete at the start removes
     both bytes of the first. */
  CHECK_STR(_cgets(line), "x\x82\xA1");
}

/* Under a double-byte code page the editor takes a pair as one character, whole or not at all. */
SCENARIO(double_byte_lines) {
  start_on("reads_double_byte_lines", 0);
  see(">");
  type("\x82\xA0q\x82\xA1\177\x82\xA2z\r");
  see("\x82\xA0q\x82\xA1\b\b  \b\b\x82\xA2\a\r");
  type("\x82\xA0\x82\xA1\033[Dx\033[H\033[3~\r");
  finish(0);
}

SCENARIO(formats) {
  int number;
  attach();
  _kbhit();
  CHECK_EQ(_cprintf("%s %f:", "go", __builtin_inf()), 12);
  CHECK(_cscanf("%d", &number) == 1 && number == -12);
  /* The x ended the number and was echoed by _cscanf, yet it must still be there for the next
     read. */
  CHECK_EQ(_getch(), 'x');
}

TEST(formatted) {
  start("formats");
  see("go infinity:");
  type(" -12x");
  see(" -12x");
  finish(0);
}

static volatile int interruptions;

/* Takes the console lock, so it must not run inside a console function. */
static void on_interrupt(int signal_number) {
  ++interruptions;
  /* The handler sets itself again so that the next Ctrl-C finds it too. */
  signal(signal_number, on_interrupt);
  _putch('!');
}

SCENARIO(is_interrupted) {
  char line[16] = {5};
  attach();
  signal(SIGINT, on_interrupt);
  prompt();
  CHECK(_getch() == -1 && errno == ERT_HOSTERR && _doserrno == 95 && interruptions == 1);
  CHECK(_getche() == -1 && interruptions == 2);
  CHECK(_cgets(line) == NULL && interruptions == 3);
  /* With the default action back, the fourth Ctrl-C ends the child, which gives the exit code 99
     that the test expects. */
  signal(SIGINT, SIG_DFL);
  prompt();
  _getch();
}

TEST(ctrl_c) {
  static const char* const screens[] = {">", "!", "!", "!>"};
  start("is_interrupted");
  for (size_t i = 0; i < COUNT_OF(screens); ++i) {
    see(screens[i]);
    /* The child must be waiting for a key by now; a Ctrl-C that came while it was still writing
       would run the handler inside a console function. */
    let_child_fall_asleep();
    type("\003");
  }
  finish(99 << 8);
}

SCENARIO(keeps_a_finished_line) {
  char line[16] = {5};
  attach();
  signal(SIGINT, on_interrupt);
  prompt();
  CHECK_STR(_cgets(line), "ab");
  CHECK_EQ(interruptions, 1);
}

/* Ctrl-S stops the terminal's output, so the echo of Enter waits, and the Ctrl-C comes meanwhile; Ctrl-Q lets
 * the echo go on. The Ctrl-C is sent rather than typed, which would start the output again. */
static void ctrl_c_during_the_echo_of_enter(void) {
  see(">");
  type("ab");
  see("ab");
  type("\023\r");
  /* First the child has to take the Enter and then to block on its echo. A signal sent sooner
     would interrupt the read instead. */
  let_child_take_the_keys();
  let_child_fall_asleep();
  linux_call(kLinuxKill, child, LINUX_CTRL_C, 0);
  type("\021");
}

TEST(ctrl_c_after_enter) {
  start("keeps_a_finished_line");
  ctrl_c_during_the_echo_of_enter();
  /* The '!' comes after the echo, so the handler was held back until the line was finished. */
  see("\r\r\n!");
  finish(0);
}

static jmp_buf left;

static void leave(int signal_number) {
  (void)signal_number;
  longjmp(left, 1);
}

/* Nothing holds the Ctrl-C back, so the handler runs during the echo and jumps out of the read. */
SCENARIO(leaves_a_finished_line) {
  char line[256];
  unsigned length = 5;
  attach();
  signal(SIGINT, leave);
  prompt();
  if (!setjmp(left)) _SysKbdStringIn(line, &length);
  signal(SIGINT, on_interrupt);
  prompt();
  CHECK(_getch() == -1 && interruptions == 1);
}

/* A later Ctrl-C still ends a wait. The key typed at the end frees a child that waits on. */
TEST(a_jump_out_after_enter) {
  start("leaves_a_finished_line");
  ctrl_c_during_the_echo_of_enter();
  see(">");
  let_child_fall_asleep();
  linux_call(kLinuxKill, child, LINUX_CTRL_C, 0);
  see("!");
  type("k");
  finish(0);
}

SCENARIO(shares_the_terminal) {
  char line[8];
  attach();
  _kbhit();
  CHECK(!in_line_mode(0));
  /* stty must see line mode, so system gives it back for the command. The space before icanon
     keeps "-icanon", the switched-off form, from matching. */
  CHECK_EQ(system("stty -a | grep -q ' icanon'"), 0);
  _kbhit();
  /* Even a read of no bytes from the terminal's handle must bring line mode back. */
  _read(0, line, 0);
  CHECK(in_line_mode(0));
  prompt();
  /* The abort comes while the terminal is in key mode, and finish then checks that line mode has
     returned. */
  abort();
}

SCENARIO(waits) {
  attach();
  prompt();
  _getch();
}

TEST(mode_comes_back) {
  enum { kLinuxUserSignal = 10 };
  start("shares_the_terminal");
  finish(3 << 8);
  start("waits");
  see(">");
  CHECK(!in_line_mode(terminal));
  linux_call(kLinuxKill, child, kLinuxUserSignal, 0);
  finish(HOST_END_KILLED);
}

SCENARIO(has_no_terminal) {
  char line[16] = {5};
  /* A new session has no terminal until it opens one, so each console call below must fail. */
  linux_call(kLinuxSetsid, 0, 0, 0);
  CHECK_FAILS(_getch(), -1, ERT_HOSTERR);
  CHECK_FAILS(_kbhit(), 0, ERT_HOSTERR);
  CHECK_FAILS(_cgets(line), NULL, ERT_HOSTERR);
  CHECK_FAILS(_putch('x'), -1, ERT_HOSTERR);
  CHECK_FAILS(_cprintf("x"), -1, ERT_HOSTERR);
  CHECK_EQ(_doserrno, HOST_ERROR_NOT_READY);
}

TEST(no_terminal) { CHECK_EQ(_spawnl(P_WAIT, test_arguments[0], "console", "has_no_terminal", NULL), 0); }
