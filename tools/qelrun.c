/* qelrun PROGRAM [ARG...]: starts an i386 program, directly where the kernel can and else under the emulator.
 *
 * QELRUN_EMULATE=1 sends every program to the emulator, so that what it does differently can be tried on a
 * kernel that would start the program itself.
 */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kUsage = 2, kCannotRun = 126, kNotFound = 127 };

static int forced_emulation(void) {
  const char* setting = getenv("QELRUN_EMULATE");
  return setting && *setting && strcmp(setting, "0") != 0;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fputs("usage: qelrun PROGRAM [ARG...]\n", stderr);
    return kUsage;
  }
  if (forced_emulation()) {
    if (access(argv[1], X_OK) != 0) {
      int status = errno == ENOENT ? kNotFound : kCannotRun;
      fprintf(stderr, "qelrun: %s: %s\n", argv[1], strerror(errno));
      return status;
    }
  } else {
    execv(argv[1], argv + 1);
    if (errno != ENOEXEC) {
      int status = errno == ENOENT ? kNotFound : kCannotRun;
      fprintf(stderr, "qelrun: %s: %s\n", argv[1], strerror(errno));
      return status;
    }
  }

  char* command[argc + 2];
  command[0] = "qemu-i386";
  command[1] = "--";
  memcpy(command + 2, argv + 1, argc * sizeof *argv);
  execvp(command[0], command);
  fputs("qelrun: this kernel starts no i386 programs and qemu-i386 is missing: install qemu-user\n", stderr);
  return kNotFound;
}
