// Child processes.
//
// Linux cannot wait for a child's descendants. So an asynchronous child inherits the writing end of a pipe,
// which it hands down in turn, and the whole tree has ended when the pipe hangs up.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "command.h"
#include "sharing.h"
#include "terminal.h"

namespace {

struct Child {
  Child* next;
  pid_t id;
  int tree;  // the reading end, or -1
};

pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
Child* children;  // the asynchronous ones that nobody has waited for

struct Launch {
  const char* path;
  char* const* argv;
  char* const* envp;
  int heirloom;  // a descriptor for the child to keep, or -1
};

// Shares its parent's memory, and starts with every signal blocked.
[[noreturn]] void become_program(const Launch& launch, int report) {
  constexpr int kCannotStart = 127;
  struct sigaction action = {};
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction old;
    if (sigaction(signal, nullptr, &old) || old.sa_handler == SIG_DFL) continue;
    // Whoever protected this process from a hang-up meant its children too.
    if (signal != SIGHUP || old.sa_handler != SIG_IGN) sigaction(signal, &action, nullptr);
  }
  sigprocmask(SIG_SETMASK, &action.sa_mask, nullptr);
  if (launch.heirloom >= 0) fcntl(launch.heirloom, F_SETFD, 0);
  execve(launch.path, launch.argv, launch.envp);
  system_call(SYS_write, report, &errno, sizeof errno);
  _exit(kCannotStart);
}

[[gnu::noinline]] pid_t fork_program(const Launch& launch, int report) {
  pid_t id = vfork();
  if (id == 0) become_program(launch, report);
  return id;
}

// Gives Linux's error number. It comes through a pipe, because under the emulator vfork shares no memory.
int execute(const Launch& launch, pid_t& id) {
  if (!launch.argv || !launch.envp) return ENOMEM;
  ChildStart starting;
  int report[2];
  if (pipe2(report, O_CLOEXEC)) return errno;
  sigset_t all, mask;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &mask);
  id = fork_program(launch, report[1]);
  int error = id < 0 ? errno : 0;
  close(report[1]);
  if (id > 0 && TEMP_FAILURE_RETRY(read(report[0], &error, sizeof error)) > 0) waitpid(id, nullptr, 0);
  close(report[0]);
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  return error;
}

int execute_emulated(Launch launch, pid_t& id) {
  LinuxPath emulator;
  if (!find_emulator(emulator)) return ENOEXEC;
  StringArray argv;
  const char* const options[] = {emulator.text, "-0", launch.argv[0], "--", launch.path};
  for (const char* option : options) argv.add(option);
  for (char* const* argument = launch.argv + 1; *argument; ++argument) argv.add(*argument);
  // The emulator hands the program its environment in the reverse order.
  size_t count = 0;
  while (launch.envp[count]) ++count;
  StringArray envp;
  while (count) envp.add(launch.envp[--count]);
  launch.path = emulator.text;
  launch.argv = argv.get();
  launch.envp = envp.get();
  return execute(launch, id);
}

HostError start(const char* program, const char* arguments, const char* environment, int heirloom,
                pid_t& id) {
  SystemScope scope;
  LinuxPath path;
  if (HostError error = path.resolve(program)) return error;
  ProgramKind kind = classify_program(path.text);
  if (kind == ProgramKind::kInvalid) return HOST_ERROR_BAD_FORMAT;

  const HostProcessInfo* process;
  HostGetInfoBlocks(nullptr, &process);
  StringArray argv, envp;
  argv.add(arguments ? arguments : program);
  if (arguments) add_arguments(argv, path.text, arguments + strlen(arguments) + 1);
  add_environment(envp, environment ? environment : process->environment);

  // Where this process's parent left it ignored, Linux would discard the child's result.
  if (struct sigaction action; !sigaction(SIGCHLD, nullptr, &action) && action.sa_handler == SIG_IGN)
    signal(SIGCHLD, SIG_DFL);
  restore_terminal();
  Launch launch = {path.text, argv.get(), envp.get(), heirloom};
  int error = execute(launch, id);
  if (error == ENOEXEC && kind == ProgramKind::kI386) error = execute_emulated(launch, id);
  if (error == EAGAIN) return HOST_ERROR_NO_PROCESS_SLOT;
  return error == E2BIG ? HOST_ERROR_NO_MEMORY : host_error(error);
}

HostResultCodes codes_of(int status) {
  if (WIFEXITED(status)) return {HOST_END_NORMAL, unsigned(WEXITSTATUS(status))};
  static constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS};
  for (int fault : kFaults)
    if (WTERMSIG(status) == fault) return {HOST_END_FAULT, 0};
  return {HOST_END_KILLED, 0};
}

HostError run(const char* program, const char* arguments, const char* environment, HostResultCodes& codes) {
  pid_t id;
  if (HostError error = start(program, arguments, environment, -1, id)) return error;
  int status;
  long result;
  while ((result = system_call(SYS_wait4, id, &status, 0, nullptr)) == -EINTR) continue;
  if (result >= 0) codes = codes_of(status);
  return host_result(result);
}

void discard(Child* child) {
  if (child->tree >= 0) close_private(child->tree);
  free(child);
}

// A tree that has hung up stays so, and counts as ended without its reading end too. Closed here, the ends do
// not pile up, one for each child that nobody waits for, until no handle is left. One poll looks at them all.
// The caller holds the mutex.
void close_ended_trees() {
  nfds_t count = 0;
  for (Child* child = children; child; child = child->next) count += child->tree >= 0;
  auto* trees = count ? static_cast<pollfd*>(malloc(count * sizeof(pollfd))) : nullptr;
  if (!trees) return;
  pollfd* tree = trees;
  for (Child* child = children; child; child = child->next)
    if (child->tree >= 0) *tree++ = {child->tree, 0, 0};
  if (poll(trees, count, 0) > 0) {
    tree = trees;
    for (Child* child = children; child; child = child->next)
      if (child->tree >= 0 && (tree++)->revents) {
        close_private(child->tree);
        child->tree = -1;
      }
  }
  free(trees);
}

HostError start_asynchronous(const char* program, const char* arguments, const char* environment,
                             HostResultCodes& codes) {
  SystemScope scope(&mutex);
  close_ended_trees();
  auto* child = static_cast<Child*>(malloc(sizeof(Child)));
  if (!child) return HOST_ERROR_NO_MEMORY;
  int ends[] = {-1, -1};
  if (pipe2(ends, O_CLOEXEC) == 0)
    for (int& end : ends) end = make_private(end);
  *child = {children, 0, ends[0]};
  HostError error = start(program, arguments, environment, ends[1], child->id);
  if (ends[1] >= 0) close_private(ends[1]);
  if (error) {
    discard(child);
    return error;
  }
  children = child;
  codes = {unsigned(child->id), 0};
  return HOST_OK;
}

// Leaves the child's result to be collected. False when interrupted.
bool watch_for_end(pid_t id) {
  siginfo_t info;
  return system_call(SYS_waitid, id == HOST_ANY_CHILD ? P_ALL : P_PID, id, &info, WEXITED | WNOWAIT) !=
         -EINTR;
}

bool has_descendants(const Child& child) {
  pollfd tree = {child.tree, 0, 0};
  return child.tree >= 0 && poll(&tree, 1, 0) != 1;
}

// HOST_ERROR_TIMEOUT when it has to be tried again.
HostError collect(unsigned action, pid_t id, HostResultCodes& codes, unsigned& ended) {
  SystemScope scope(&mutex);
  HostError result = id == HOST_ANY_CHILD ? HOST_ERROR_NO_CHILDREN : HOST_ERROR_NO_SUCH_CHILD;
  for (Child **link = &children, *child; (child = *link); link = &child->next) {
    if (id != HOST_ANY_CHILD && id != child->id) continue;
    result = HOST_ERROR_TIMEOUT;
    if (action == HOST_WAIT_TREE && has_descendants(*child)) continue;
    int status;
    pid_t reaped = waitpid(child->id, &status, WNOHANG);
    if (reaped == 0) continue;
    *link = child->next;
    discard(child);
    if (reaped < 0) return HOST_ERROR_NO_SUCH_CHILD;
    codes = codes_of(status);
    ended = reaped;
    return HOST_OK;
  }
  return result;
}

}  // namespace

HostError HostExecProgram(char* failed, unsigned failed_size, unsigned flags, const char* arguments,
                          const char* environment, HostResultCodes* codes, const char* program) {
  if (!program || (flags != HOST_EXEC_SYNC && flags != HOST_EXEC_ASYNC_RESULT))
    return HOST_ERROR_BAD_PARAMETER;
  HostError error =
      (flags == HOST_EXEC_SYNC ? run : start_asynchronous)(program, arguments, environment, *codes);
  SystemScope scope;
  snprintf(failed, failed_size, "%s", error ? program : "");
  return error;
}

HostError HostWaitChild(unsigned action, HostResultCodes* codes, unsigned* ended, unsigned id) {
  constexpr unsigned kRetryMs = 10;
  if (action > HOST_WAIT_TREE) return HOST_ERROR_BAD_PARAMETER;
  for (bool woken = false;;) {
    if (HostError error = collect(action, id, *codes, *ended); error != HOST_ERROR_TIMEOUT) return error;
    // What has ended is another thread's synchronous child, or has descendants left, and would wake us at
    // once.
    if (woken) HostSleep(kRetryMs);
    woken = watch_for_end(id);
  }
}
