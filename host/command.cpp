#include "command.h"

#include <elf.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "drive.h"
#include "module.h"

namespace {

constexpr char kBlanks[] = " \t";

// Undoes the quoting of the command line: backslashes are special only in front of a quote, where each pair
// gives one and an odd one makes the quote an ordinary character. Gives the place after the argument.
const char* take_argument(const char* next, char* out) {
  for (bool quoted = false; *next && (quoted || !strchr(kBlanks, *next));) {
    size_t backslashes = strspn(next, "\\");
    if (next[backslashes] == '"') {
      out = static_cast<char*>(mempcpy(out, next, backslashes / 2));
      if (backslashes % 2)
        *out++ = '"';
      else
        quoted = !quoted;
      next += backslashes + 1;
    } else {
      size_t plain = backslashes ? backslashes : 1;
      out = static_cast<char*>(mempcpy(out, next, plain));
      next += plain;
    }
  }
  *out = '\0';
  return next;
}

bool is_shell(const char* program) {
  static constexpr const char* kShells[] = {"sh", "bash", "dash", "ksh", "zsh"};
  for (const char* shell : kShells)
    if (strcmp(basename(program), shell) == 0) return true;
  return false;
}

// A shell knows nothing of the emulator, so a command that begins with the path of an i386 program is given
// it.
char* shell_command(const char* command) {
  char* word = strndup(command, strcspn(command, " \t\n;&|<>"));
  LinuxPath emulator;
  bool emulate = word && strchr(word, '/') && access(word, X_OK) == 0 &&
                 classify_program(word) == ProgramKind::kI386 && is_emulated() && find_emulator(emulator) &&
                 !strchr(emulator.text, '\'');
  free(word);
  if (!emulate) return strdup(command);
  char* text;
  return asprintf(&text, "'%s' -- %s", emulator.text, command) < 0 ? nullptr : text;
}

// PATH as Linux programs read it. A directory on a drive that does not exist is left out.
char* linux_search_path(const char* list) {
  char* text = nullptr;
  size_t size;
  FILE* out = open_memstream(&text, &size);
  if (!out) return nullptr;
  fputs("PATH=", out);
  const char* separator = "";
  char directory[PATH_MAX];
  for (DirectoryList directories(list); directories.next(directory);) {
    LinuxPath path;
    bool rooted = has_drive(directory) || *directory == '\\';
    if (rooted ? path.resolve(directory) : copy_with_slashes(directory, path.text)) continue;
    fprintf(out, "%s%s", separator, path.text);
    separator = ":";
  }
  fclose(out);
  return text;
}

// The emulator cannot report a bad file as the kernel does, so it is looked at beforehand.
bool is_loadable(int file, const Elf32_Ehdr& header) {
  struct stat status;
  if ((header.e_type != ET_EXEC && header.e_type != ET_DYN) || header.e_phnum == 0 ||
      header.e_phentsize != sizeof(Elf32_Phdr) || fstat(file, &status))
    return false;
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    Elf32_Phdr segment;
    if (pread(file, &segment, sizeof segment, header.e_phoff + off_t{i} * sizeof segment) != sizeof segment ||
        (segment.p_type == PT_LOAD && segment.p_filesz &&
         off_t{segment.p_offset} + segment.p_filesz > status.st_size))
      return false;
  }
  return header.e_entry != 0;
}

ProgramKind classify_file(int file) {
  Elf32_Ehdr header = {};
  if (pread(file, &header, sizeof header, 0) < 0) return ProgramKind::kUnreadable;
  if (memcmp(header.e_ident, "#!", 2) == 0) return ProgramKind::kOther;
  if (memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return ProgramKind::kInvalid;
  if (header.e_machine != EM_386) return ProgramKind::kOther;
  return is_loadable(file, header) ? ProgramKind::kI386 : ProgramKind::kInvalid;
}

}  // namespace

StringArray::~StringArray() {
  while (count_) free(strings_[--count_]);
  free(strings_);
}

void StringArray::add(const char* text) { adopt(strdup(text)); }

void StringArray::adopt(char* text) {
  void* grown = text ? reallocarray(strings_, count_ + 2, sizeof *strings_) : nullptr;
  if (!grown) {
    free(text);
    failed_ = true;
    return;
  }
  strings_ = static_cast<char**>(grown);
  strings_[count_++] = text;
  strings_[count_] = nullptr;
}

char* const* StringArray::get() const {
  static char* const kEmpty[] = {nullptr};
  return failed_ ? nullptr : strings_ ? strings_ : kEmpty;
}

void add_arguments(StringArray& argv, const char* program, const char* tail) {
  if (is_shell(program) && strncasecmp(tail, "/c", 2) == 0 && strchr(kBlanks, tail[2])) {
    argv.add("-c");
    argv.add("--");
    argv.adopt(shell_command(tail + 2 + strspn(tail + 2, kBlanks)));
    return;
  }
  char* argument = strdup(tail);
  if (!argument) return argv.adopt(nullptr);
  while (*(tail += strspn(tail, kBlanks))) {
    tail = take_argument(tail, argument);
    argv.add(argument);
  }
  free(argument);
}

void add_environment(StringArray& envp, const char* block) {
  constexpr size_t kNameLength = sizeof "PATH=" - 1;
  // Programs may spell the name in any case; Linux programs know it only in capitals.
  for (; *block; block += strlen(block) + 1)
    envp.adopt(strncasecmp(block, "PATH=", kNameLength) ? strdup(block)
                                                        : linux_search_path(block + kNameLength));
}

ProgramKind classify_program(const char* path) {
  int file = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (file < 0) return ProgramKind::kUnreadable;
  ProgramKind kind = classify_file(file);
  close(file);
  return kind;
}

bool find_emulator(LinuxPath& emulator) {
  const char* lists[] = {"", "/usr/local/bin;/usr/bin"};
  HostScanEnv("PATH", &lists[0]);
  char name[PATH_MAX];
  for (const char* list : lists)
    if (HostSearchPath(HOST_SEARCH_PROGRAM, list, "qemu-i386", name, sizeof name) == HOST_OK)
      return emulator.resolve(name) == HOST_OK;
  return false;
}
