#include "terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace {

pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;  // guards the opening, and the entry into key mode
int terminal = -1;
bool in_key_mode;
termios old_mode;

// Those that end or stop the process by default, and that the host may have no handler for.
constexpr int kLeavingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2,
                                   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGTSTP};

int open_terminal() {
  for (int handle = STDIN_FILENO; handle <= STDERR_FILENO; ++handle)
    if (isatty(handle) && (fcntl(handle, F_GETFL) & O_ACCMODE) == O_RDWR) return private_copy(handle);
  int opened = open("/dev/tty", O_RDWR | O_CLOEXEC);
  return opened < 0 ? -1 : make_private(opened);
}

bool set_key_mode() {
  tcdrain(terminal);  // stops a background process here, before it takes the shell's own mode for the old one
  if (tcgetattr(terminal, &old_mode)) return false;
  termios mode = old_mode;
  mode.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  store(in_key_mode, true);
  return tcsetattr(terminal, TCSANOW, &mode) == 0;
}

void watch(int signal);

// The default action is back in force by now. Only a stop returns from it.
void on_leaving(int signal) {
  int system_errno = errno;
  bool resume = load(in_key_mode);
  restore_terminal();
  raise(signal);
  watch(signal);
  if (resume) set_key_mode();
  errno = system_errno;
}

void watch(int signal) {
  struct sigaction action;
  if (sigaction(signal, nullptr, &action) || action.sa_handler != SIG_DFL) return;
  action = {};
  action.sa_handler = on_leaving;
  action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_RESTART | SA_ONSTACK;
  sigaction(signal, &action, nullptr);
}

}  // namespace

int find_terminal() {
  SystemScope scope(&mutex);
  if (terminal < 0) terminal = open_terminal();
  return terminal;
}

int enter_key_mode() {
  if (find_terminal() < 0) return -1;
  SystemScope scope(&mutex);
  if (load(in_key_mode)) return terminal;
  for (int signal : kLeavingSignals) watch(signal);
  return set_key_mode() ? terminal : -1;
}

void restore_terminal() {
  if (!load(in_key_mode)) return;
  SystemScope scope;
  tcsetattr(terminal, TCSANOW, &old_mode);
  store(in_key_mode, false);
}

void release_terminal_for(HostHandle handle) {
  if (!load(in_key_mode)) return;
  SystemScope scope;
  if (isatty(handle)) restore_terminal();
}
