// This process: its start, what it was started with, and its end.
#include <link.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "module.h"
#include "shared_object.h"
#include "terminal.h"
#include "thread.h"

namespace {

HostProcessInfo process;

// Where the command line and the environment block of a usual process fit, so that starting needs no
// allocator of the system's. Both live as long as the process.
char block_room[16 << 10];
size_t block_room_used;

// Where each variable of the environment block begins, so that a look-up need not step over the others' text;
// null-terminated. A usual environment's fit in the room here.
const char* variable_room[256];
const char** variables = variable_room;

// Start-up reads and writes text with these loops rather than the system library's functions, each of which
// lies on a page that the process would otherwise fault in at every start.
size_t length_of(const char* text) {
  const char* end = text;
  while (*end) ++end;
  return end - text;
}

// Gives the end of the copy, where its zero is.
char* copy_text(char* out, const char* text) {
  while ((*out = *text++)) ++out;
  return out;
}

bool begins_with(const char* text, const char* start) {
  while (*start)
    if (*text++ != *start++) return false;
  return true;
}

bool needs_quotes(const char* argument) {
  if (!*argument) return true;
  for (; *argument; ++argument)
    if (*argument == ' ' || *argument == '\t' || *argument == '"') return true;
  return false;
}

// Room for the strings after each has grown at most `growth`-fold and been quoted; zeroed.
char* allocate_block(char** strings, unsigned growth) {
  size_t size = sizeof "\0\0";
  for (; *strings; ++strings) size += growth * length_of(*strings) + sizeof "\"\"";
  if (size <= sizeof block_room - block_room_used) {
    block_room_used += size;
    return block_room + block_room_used - size;
  }
  char* block = static_cast<char*>(calloc(size, 1));
  if (!block) _exit(EXIT_FAILURE);
  return block;
}

// Quotes an argument where it needs it. Backslashes are doubled only in front of a quote.
char* append_argument(char* out, const char* argument) {
  if (!needs_quotes(argument)) return copy_text(out, argument);
  *out++ = '"';
  for (unsigned backslashes = 0;; ++argument) {
    if (*argument == '"' || !*argument)
      for (unsigned i = 0; i < backslashes; ++i) *out++ = '\\';
    if (!*argument) return copy_text(out, "\"");
    if (*argument == '"') *out++ = '\\';
    backslashes = *argument == '\\' ? backslashes + 1 : 0;
    *out++ = *argument;
  }
}

char* build_command_line(char** argv) {
  char* block = allocate_block(argv, 2);
  if (!*argv) return block;
  char* tail = copy_text(block, *argv) + 1;
  for (char* out = tail; *++argv; out = append_argument(out, *argv))
    if (out != tail) *out++ = ' ';
  return block;
}

char* build_environment(char** envp) {
  char* block = allocate_block(envp, 1);
  size_t count = 0;
  while (envp[count]) ++count;
  if (count >= sizeof variable_room / sizeof *variable_room)
    variables = static_cast<const char**>(calloc(count + 1, sizeof *variables));
  if (!variables) _exit(EXIT_FAILURE);
  const char** variable = variables;
  for (char* out = block; *envp; ++envp) {
    if (!**envp) continue;
    *variable++ = out;
    char* end = copy_text(out, *envp);
    if (begins_with(out, "PATH="))
      for (; out != end; ++out)
        if (*out == ':') *out = ';';
    out = end + 1;
  }
  return block;
}

[[gnu::constructor]] void start_process(int, char** argv, char** envp) {
  process = {unsigned(system_call(SYS_getpid)), build_command_line(argv), build_environment(envp),
             HostModule(_r_debug.r_map)};
  adopt_first_thread();
  install_fault_handlers();
}

// The values of one query, each asked of the kernel once at most.
class SystemValues {
 public:
  unsigned operator[](unsigned index) {
    if (index == HOST_SYS_MILLISECONDS) return now_ms();
    if (index == HOST_SYS_PROCESSORS) return processors();
    if (!*release_ && system_call(SYS_uname, &system_)) return 0;
    const char* digit = release_;
    if (index == HOST_SYS_MINOR_VERSION)
      while (*digit && *digit++ != '.') continue;
    unsigned value = 0;
    for (; *digit >= '0' && *digit <= '9'; ++digit) value = value * 10 + (*digit - '0');
    return value;
  }

 private:
  static unsigned processors() {
    unsigned long mask[CPU_SETSIZE / (8 * sizeof(long))];
    long bytes = system_call(SYS_sched_getaffinity, 0, sizeof mask, mask);
    if (bytes <= 0) return 1;
    unsigned count = 0;
    for (long i = 0; i < bytes / long(sizeof *mask); ++i) count += __builtin_popcountl(mask[i]);
    return count;
  }

  utsname system_ = {};
  const char* release_ = system_.release;
};

}  // namespace

void end_process(unsigned code) {
  // A library that ends the process while it is being detached has the last word.
  static __thread bool ending __attribute__((tls_model("initial-exec")));
  if (!ending) {
    ending = true;
    stop_other_threads();
    restore_terminal();  // from here on, a signal from outside ends the process at once
    detach_libraries();
  }
  restore_terminal();
  close_shared_memory();
  close_shared_events();
  system_call(SYS_exit_group, code);
  __builtin_unreachable();
}

HostError HostGetInfoBlocks(HostThreadInfo** thread, const HostProcessInfo** info) {
  if (thread) *thread = &HostThread;
  if (info) *info = &process;
  return HOST_OK;
}

HostError HostScanEnv(const char* name, const char** value) {
  SystemScope scope;
  size_t length = length_of(name);
  for (const char* const* variable = variables; *variable; ++variable) {
    if (!begins_with(*variable, name) || (*variable)[length] != '=') continue;
    *value = *variable + length + 1;
    return HOST_OK;
  }
  return HOST_ERROR_NO_SUCH_VARIABLE;
}

HostError HostQuerySysInfo(unsigned first, unsigned last, unsigned* values, unsigned size) {
  if (first > last || last > HOST_SYS_PROCESSORS) return HOST_ERROR_BAD_PARAMETER;
  if (size / sizeof *values <= last - first) return HOST_ERROR_BUFFER_OVERFLOW;
  SystemValues system;
  while (first <= last) *values++ = system[first++];
  return HOST_OK;
}
