// This process: its start, what it was started with, and its end.
#include <limits.h>
#include <link.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/auxv.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "module.h"
#include "shared_object.h"
#include "terminal.h"
#include "thread.h"

const char* program_file = "";

namespace {

HostProcessInfo process;

// Where the program's name, the command line and the environment block of a usual process fit, so that
// starting needs no allocator of the system's. They live as long as the process. The room is used from its
// first page boundary on, so that a usual start writes one page of it, not two.
char block_room[16 << 10];
size_t block_room_used;

// Where the name goes when the room cannot hold the longest one.
char long_program_file[PATH_MAX];

// Where each variable of the environment block begins, so that a look-up need not step over the others' text;
// null-terminated. A usual environment's fit in the room here.
const char* variable_room[256];
const char** variables = variable_room;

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

// The file that the program was started from, as its starter named it to the kernel, and made absolute with
// the working directory of the start. The kernel's own link to the file, /proc/self/exe, costs tens of
// microseconds at its first reading, more than the rest of this start, and the emulator's answer to it
// depends on the working directory at the time of asking. A program started from a handle is named there
// by that handle, which means nothing once it is closed, so for one the link is read at once, as it is when
// the working directory cannot be had.
const char* read_program_file() {
  auto* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  bool by_handle = !started || begins_with(started, "/dev/fd/") || begins_with(started, "/proc/");
  if (!by_handle && *started == '/') return started;
  char* name = long_program_file;
  size_t room = sizeof block_room - block_room_used;
  if (room >= sizeof long_program_file) name = block_room + block_room_used;
  long length = by_handle ? 0 : system_call(SYS_getcwd, name, sizeof long_program_file) - 1;  // less the zero
  if (length > 0 && length + 1 + length_of(started) < sizeof long_program_file) {
    name[length] = '/';
    length = copy_text(name + length + 1, started) - name;
  } else {
    length = system_call(SYS_readlink, "/proc/self/exe", name, sizeof long_program_file - 1);
  }
  if (length < 0) length = 0;
  name[length] = '\0';
  if (name != long_program_file) block_room_used += length + 1;
  return name;
}

[[gnu::constructor]] void start_process(int, char** argv, char** envp) {
  block_room_used = -uintptr_t(block_room) % HOST_PAGE_SIZE;
  program_file = read_program_file();
  unsigned id = system_call(SYS_getpid);
  process = {id, build_command_line(argv), build_environment(envp), HostModule(_r_debug.r_map)};
  adopt_first_thread(id);
  install_fault_handlers();
}

// The values of one query, each asked of the kernel once at most.
class SystemValues {
 public:
  unsigned operator[](unsigned index) {
    if (index == HOST_SYS_MILLISECONDS) return now_ms();
    if (index == HOST_SYS_PROCESSORS) return processors();
    if (version_ == kNotAsked) version_ = kernel_version();
    if (version_) return index == HOST_SYS_MAJOR_VERSION ? version_ >> 16 : version_ >> 8 & 0xFF;
    if (!*release_ && system_call(SYS_uname, &system_)) return 0;
    const char* digit = release_;
    if (index == HOST_SYS_MINOR_VERSION)
      while (*digit && *digit++ != '.') continue;
    unsigned value = 0;
    for (; *digit >= '0' && *digit <= '9'; ++digit) value = value * 10 + (*digit - '0');
    return value;
  }

 private:
  // The kernel's version as (major << 16) + (minor << 8) + patch, from the note in the code that it maps
  // into every process, which spares asking it; 0 where there is no such code (the emulator gives none).
  static unsigned kernel_version() {
    constexpr char kOwner[] = "Linux";
    constexpr unsigned kVersionNote = 0;
    auto padded = [](unsigned size) { return (size + 3) & ~3u; };  // each part of a note fills whole words
    auto* image = reinterpret_cast<const char*>(getauxval(AT_SYSINFO_EHDR));
    if (!image) return 0;
    auto* header = reinterpret_cast<const Elf32_Ehdr*>(image);
    auto* segment = reinterpret_cast<const Elf32_Phdr*>(image + header->e_phoff);
    for (auto* end = segment + header->e_phnum; segment != end; ++segment) {
      if (segment->p_type != PT_NOTE) continue;
      for (const char *note = image + segment->p_offset, *notes_end = note + segment->p_filesz;
           note < notes_end;) {
        auto* entry = reinterpret_cast<const Elf32_Nhdr*>(note);
        const char* name = note + sizeof *entry;
        const char* description = name + padded(entry->n_namesz);
        if (entry->n_namesz == sizeof kOwner && entry->n_descsz == sizeof(unsigned) &&
            entry->n_type == kVersionNote && begins_with(name, kOwner))
          return *reinterpret_cast<const unsigned*>(description);
        note = description + padded(entry->n_descsz);
      }
    }
    return 0;
  }

  static unsigned processors() {
    unsigned long mask[CPU_SETSIZE / (8 * sizeof(long))];
    long bytes = system_call(SYS_sched_getaffinity, 0, sizeof mask, mask);
    if (bytes <= 0) return 1;
    unsigned count = 0;
    for (long i = 0; i < bytes / long(sizeof *mask); ++i) count += __builtin_popcountl(mask[i]);
    return count;
  }

  static constexpr unsigned kNotAsked = ~0u;
  unsigned version_ = kNotAsked;
  utsname system_ = {};
  const char* release_ = system_.release;
};

}  // namespace

void end_process(unsigned code) {
  // A library that ends the process while it is being detached has the last word, but the older libraries are
  // detached all the same: they still have output to flush. After an abnormal end they return at once.
  static __thread bool ending __attribute__((tls_model("initial-exec")));
  if (!ending) {
    ending = true;
    stop_other_threads();
    restore_terminal();  // from here on, a signal from outside ends the process at once
  }
  detach_libraries();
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
