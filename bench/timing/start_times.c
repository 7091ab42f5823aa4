/* start_times [--through RUNNER] ROUNDS SIDE PROGRAM [SIDE PROGRAM...]: times the starts of programs.
 *
 * Starts each PROGRAM in turn, ROUNDS times over, so that all of them meet the same load, and prints
 * "SIDE|start-up|MICROSECONDS" for each start, as the workloads report their times. A start is timed from the
 * spawn to the moment its end is known here: the kernel's work of loading the program and of taking it down
 * belongs to it, a shell's or a runner's own start does not. RUNNER, where given, starts each program
 * instead, and its own cost is then in every figure.
 *
 * A program that cannot be started or that does not end with status 0 stops the timing with status 1: a
 * start that failed early would look like a fast one.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

static long long microseconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

/* The time that one start of command[0] took, or -1 once the reason has been said. */
static long long time_start(char** command) {
  pid_t child;
  int status;
  long long start = microseconds();
  int error = posix_spawn(&child, command[0], NULL, NULL, command, environ);
  if (error) {
    fprintf(stderr, "start_times: %s: %s\n", command[0], strerror(error));
    return -1;
  }
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) {
      fprintf(stderr, "start_times: %s: %s\n", command[0], strerror(errno));
      return -1;
    }
  long long time = microseconds() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "start_times: %s ended with %s %d\n", command[0], WIFEXITED(status) ? "status" : "signal",
            WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
    return -1;
  }
  return time;
}

int main(int argc, char** argv) {
  char* runner = NULL;
  if (argc > 2 && strcmp(argv[1], "--through") == 0) {
    runner = argv[2];
    argv += 2, argc -= 2;
  }
  char* end;
  long rounds = argc > 1 ? strtol(argv[1], &end, 10) : 0;
  if (argc < 4 || argc % 2 || *end || rounds < 1) {
    fputs("usage: start_times [--through RUNNER] ROUNDS SIDE PROGRAM [SIDE PROGRAM...]\n", stderr);
    return 2;
  }
  for (long round = 0; round < rounds; ++round)
    for (int i = 2; i < argc; i += 2) {
      char* direct[] = {argv[i + 1], NULL};
      char* through[] = {runner, argv[i + 1], NULL};
      long long time = time_start(runner ? through : direct);
      if (time < 0) return 1;
      printf("%s|start-up|%lld\n", argv[i], time);
    }
  return 0;
}
