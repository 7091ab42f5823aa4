/* qelrun PROGRAM [ARG...]: starts an i386 program, directly where the kernel can and else under the emulator.
 *
 * QELRUN_EMULATE=1 sends every i386 program to the emulator, so that what it does differently can be tried on
 * a kernel that would start the program itself.
 *
 * The emulator is given i386 programs only. It cannot report a file that it cannot load as the kernel does:
 * it ends with status 1, and says why on standard output, if at all. So a script, a directory or a program
 * for another machine is left to the kernel, which runs it or names the fault.
 *
 * The emulator hands the program its environment in the reverse order, so it is given the environment
 * reversed. A name given twice then keeps its first value, as a search from the front finds; a string without
 * "=" is lost all the same.
 */
#define _GNU_SOURCE
#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kUsage = 2, kCannotRun = 126, kNotFound = 127 };

static int forced_emulation(void) {
  const char* setting = getenv("QELRUN_EMULATE");
  return setting && *setting && strcmp(setting, "0") != 0;
}

/* Without O_NONBLOCK, a named pipe would hold the runner until something wrote to it. */
static int is_i386_program(const char* path) {
  Elf32_Ehdr header;
  int file = open(path, O_RDONLY | O_NONBLOCK);
  if (file < 0) return 0;
  ssize_t count = read(file, &header, sizeof header);
  close(file);
  return count == sizeof header && memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
         header.e_ident[EI_CLASS] == ELFCLASS32 && header.e_machine == EM_386 &&
         (header.e_type == ET_EXEC || header.e_type == ET_DYN);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fputs("usage: qelrun PROGRAM [ARG...]\n", stderr);
    return kUsage;
  }
  const char* program = argv[1];
  if (!forced_emulation() || access(program, X_OK) != 0 || !is_i386_program(program)) {
    execv(program, argv + 1);
    int error = errno;
    if (error != ENOEXEC || !is_i386_program(program)) {
      int status = error == ENOENT ? kNotFound : kCannotRun;
      fprintf(stderr, "qelrun: %s: %s\n", program, strerror(error));
      return status;
    }
  }

  char* command[argc + 2];
  command[0] = "qemu-i386";
  command[1] = "--";
  memcpy(command + 2, argv + 1, argc * sizeof *argv);
  size_t count = 0;
  while (environ[count]) ++count;
  char* environment[count + 1];
  for (size_t i = 0; i < count; ++i) environment[i] = environ[count - 1 - i];
  environment[count] = NULL;
  execvpe(command[0], command, environment);
  fputs("qelrun: this kernel starts no i386 programs and qemu-i386 is missing: install qemu-user\n", stderr);
  return kNotFound;
}
