// Starting programs and waiting for them.
#include <process.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "core/anchor.h"
#include "core/guard.h"
#include "core/lock.h"
#include "io/sys_path.h"

namespace {

using Strings = char* const*;
// kAlongPathOnly leaves out the current directory.
enum Lookup { kAsNamed, kAlongPath, kAlongPathOnly };

HostError look_for(const char* name, Lookup lookup, char (&program)[_MAX_PATH]) {
  if (lookup != kAsNamed && !is_separator(name[0]) && name[1] != ':') {
    unsigned control =
        lookup == kAlongPath ? HOST_SEARCH_CURRENT_FIRST | HOST_SEARCH_PROGRAM : HOST_SEARCH_PROGRAM;
    return _SysSearchPath(control, getenv("PATH"), name, program, sizeof program);
  }
  strcpy(program, name);
  return find_file(name);
}

// Read from the front, since the second byte of a double-byte character may be a backslash's.
bool has_extension(const char* name, size_t length) {
  bool dotted = false;
  for (const char* at = name; at < name + length; at = next_character(at)) {
    if (*at == '.') dotted = true;
    if (is_separator(*at)) dotted = false;
  }
  return dotted;
}

bool _find_program(const char* given, Lookup lookup, char (&program)[_MAX_PATH]) {
  constexpr char kExtension[] = ".EXE";
  size_t length = given ? strlen(given) : 0;
  if (length >= _MAX_PATH) return fail(ERT_NOENT, false);
  while (length && given[length - 1] == ' ') --length;
  bool extend = !has_extension(given, length);
  if (length && given[length - 1] == '.') --length;
  if (length == 0 || (extend && length + sizeof kExtension > _MAX_PATH)) return fail(ERT_NOENT, false);

  char name[_MAX_PATH];
  memcpy(name, given, length);
  strcpy(name + length, extend ? kExtension : "");
  HostError error = look_for(name, lookup, program);
  // Most programs on Linux have no extension, and the name of one may be too long to take ".EXE" as well.
  if (extend && (is_not_found(error) || error == HOST_ERROR_NAME_TOO_LONG)) {
    name[length] = '\0';
    error = look_for(name, lookup, program);
  }
  if (is_not_found(error)) return fail(ERT_NOENT, false);
  return error ? fail_host(error, false) : true;
}

// Of the strings with their terminators.
size_t total_size(Strings strings) {
  size_t size = 0;
  for (; *strings; ++strings) size += strlen(*strings) + 1;
  return size;
}

// Gives the place after the terminator.
char* append(char* out, const char* text) { return strcpy(out, text) + strlen(text) + 1; }

// The two builders give a block from the heap, or null with errno set.
char* _build_args(const char* program, Strings argv) {
  static constexpr char* kNone[] = {nullptr};
  bool has_first = argv && *argv;
  const char* first = has_first && **argv ? *argv : program;
  Strings rest = has_first ? argv + 1 : kNone;
  char* block = static_cast<char*>(calloc(strlen(first) + total_size(rest) + sizeof "\0\0", 1));
  if (!block) return fail(ERT_NOMEM, nullptr);
  for (char* out = append(block, first); *rest; ++rest) {
    out = append(out, *rest);
    if (rest[1]) out[-1] = ' ';
  }
  return block;
}

char* build_environment(Strings envp) {
  char* block = static_cast<char*>(calloc(total_size(envp) + 1, 1));
  if (!block) return fail(ERT_NOMEM, nullptr);
  // An empty string would end the block early.
  for (char* out = block; *envp; ++envp)
    if (**envp) out = append(out, *envp);
  return block;
}

char* build_inherited_environment() {
  ScopedLock lock(anchor.environment_lock, "_execpgm", 258);
  return lock ? build_environment(anchor.environment) : nullptr;
}

int _execpgm(int mode, const char* program, const char* arguments, Strings envp) {
  static constexpr ErrorMapping kErrors[] = {
      {HOST_ERROR_BAD_FORMAT, ERT_NOEXEC},  {HOST_ERROR_BAD_SIGNATURE, ERT_NOEXEC},
      {HOST_ERROR_BAD_PROGRAM, ERT_NOEXEC}, {HOST_ERROR_ACCESS_DENIED, ERT_ACCESS},
      {HOST_ERROR_NO_MEMORY, ERT_NOMEM},    {HOST_ERROR_NO_PROCESS_SLOT, ERT_NOPROC}};
  char* environment = envp ? build_environment(envp) : build_inherited_environment();
  if (!environment) return -1;
  HostResultCodes codes;
  HostError error = _SysCreateProcess(mode == P_WAIT ? HOST_EXEC_SYNC : HOST_EXEC_ASYNC_RESULT, arguments,
                                      environment, &codes, program);
  free(environment);
  if (error) return fail_host(error, kErrors, -1);
  // The end of the process closes every stream once it has stopped the other threads. Closed here, a stream
  // whose lock another thread holds while it waits, say in a write to a full pipe, would keep us forever.
  if (mode == P_OVERLAY) _SysExitProcess(0);
  if (mode == P_NOWAIT) return codes.termination;
  return codes.termination == HOST_END_NORMAL ? int(codes.result) : kFatalExitCode;
}

// The guard is here so that a handler that jumps out cannot strand the argument block.
[[gnu::noinline]] int spawn(int mode, const char* path, Lookup lookup, Strings argv, Strings envp) {
  Guard guard;
  if (mode != P_WAIT && mode != P_NOWAIT && mode != P_OVERLAY) return fail(ERT_INVAL, -1);
  char program[_MAX_PATH];
  if (!_find_program(path, lookup, program)) return -1;
  char* arguments = _build_args(program, argv);
  if (!arguments) return -1;
  int result = _execpgm(mode, program, arguments, envp);
  free(arguments);
  return result;
}

// On this processor a list of pointers lies on the stack just as an array does.
Strings as_array(va_list list) { return reinterpret_cast<Strings>(list); }

Strings environment_after(va_list list) {
  while (va_arg(list, char*)) continue;
  return va_arg(list, Strings);
}

}  // namespace

extern "C" {

int _spawnv(int mode, const char* path, Strings argv) { return spawn(mode, path, kAsNamed, argv, nullptr); }

int _spawnve(int mode, const char* path, Strings argv, Strings envp) {
  return spawn(mode, path, kAsNamed, argv, envp);
}

int _spawnvp(int mode, const char* path, Strings argv) {
  return spawn(mode, path, kAlongPath, argv, nullptr);
}

int _spawnvpe(int mode, const char* path, Strings argv, Strings envp) {
  return spawn(mode, path, kAlongPath, argv, envp);
}

int _spawnl_ansi(int mode, const char* path, ...) {
  va_list list;
  va_start(list, path);
  return spawn(mode, path, kAsNamed, as_array(list), nullptr);
}

int _spawnle_ansi(int mode, const char* path, ...) {
  va_list list;
  va_start(list, path);
  return spawn(mode, path, kAsNamed, as_array(list), environment_after(list));
}

int _spawnlp_ansi(int mode, const char* path, ...) {
  va_list list;
  va_start(list, path);
  return spawn(mode, path, kAlongPath, as_array(list), nullptr);
}

int _spawnlpe_ansi(int mode, const char* path, ...) {
  va_list list;
  va_start(list, path);
  return spawn(mode, path, kAlongPath, as_array(list), environment_after(list));
}

int _execv(const char* path, Strings argv) { return spawn(P_OVERLAY, path, kAsNamed, argv, nullptr); }

int _execve(const char* path, Strings argv, Strings envp) {
  return spawn(P_OVERLAY, path, kAsNamed, argv, envp);
}

int _execvp(const char* path, Strings argv) { return spawn(P_OVERLAY, path, kAlongPath, argv, nullptr); }

int _execvpe(const char* path, Strings argv, Strings envp) {
  return spawn(P_OVERLAY, path, kAlongPath, argv, envp);
}

int _execl_ansi(const char* path, ...) {
  va_list list;
  va_start(list, path);
  return spawn(P_OVERLAY, path, kAsNamed, as_array(list), nullptr);
}

int _execle_ansi(const char* path, ...) {
  va_list list;
  va_start(list, path);
  return spawn(P_OVERLAY, path, kAsNamed, as_array(list), environment_after(list));
}

int _execlp_ansi(const char* path, ...) {
  va_list list;
  va_start(list, path);
  return spawn(P_OVERLAY, path, kAlongPath, as_array(list), nullptr);
}

int _execlpe_ansi(const char* path, ...) {
  va_list list;
  va_start(list, path);
  return spawn(P_OVERLAY, path, kAlongPath, as_array(list), environment_after(list));
}

int system(const char* command) {
  const char* processor = getenv("COMSPEC");
  if (!processor) processor = "cmd.exe";
  // A bare name is looked for along PATH alone, or any file of that name in the current directory would take
  // over every command. Where there is no cmd.exe, the host gives /bin/sh.
  bool is_path = strpbrk(processor, "/\\") || (*processor && processor[1] == ':');
  const char* const argv[] = {processor, "/c", command, nullptr};
  int result =
      spawn(P_WAIT, processor, is_path ? kAsNamed : kAlongPathOnly, const_cast<Strings>(argv), nullptr);
  return command ? result : result != -1;
}

int _cwait(int* status, int id, int action) {
  static constexpr ErrorMapping kErrors[] = {{HOST_ERROR_NO_CHILDREN, ERT_NOCHILD},
                                             {HOST_ERROR_NO_SUCH_CHILD, ERT_NOCHILD}};
  static_assert(WAIT_CHILD == HOST_WAIT_PROCESS && WAIT_GRANDCHILD == HOST_WAIT_TREE);
  if (action != WAIT_CHILD && action != WAIT_GRANDCHILD) return fail(ERT_INVAL, -1);
  HostResultCodes codes;
  unsigned ended;
  if (HostError error = _SysWaitProcess(action, &codes, &ended, id)) return fail_host(error, kErrors, -1);
  bool normal = codes.termination == HOST_END_NORMAL;
  if (status) *status = normal ? uint8_t(codes.result) << 8 : uint8_t(codes.termination);
  return normal ? int(ended) : fail(ERT_CHILDFAIL, -1);
}

int _wait(int* status) { return _cwait(status, HOST_ANY_CHILD, WAIT_CHILD); }

}  // extern "C"
