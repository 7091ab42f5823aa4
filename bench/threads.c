/* Threads that meet in the library's locks: the heap's, and one stream's. */
#include <stdio.h>
#include <stdlib.h>

#include "bench.h"

#ifdef __QEL__
#include <process.h>
#include <qel/sys.h>

typedef int thread_t;

static thread_t start_thread(void (*body)(void*), void* argument) {
  return _beginthread(body, 0, 0, argument);
}
static void join_thread(thread_t thread) { _SysWaitThread(thread); }
#else
#include <pthread.h>

typedef pthread_t thread_t;

/* pthread_create hands over a single pointer, so the function and its argument travel together in
   this. */
struct start {
  void (*body)(void*);
  void* argument;
};

static void* run_body(void* record) {
  /* The new thread owns the record. It copies it first, so that the record can be freed before the
     body runs. */
  struct start start = *(struct start*)record;
  free(record);
  start.body(start.argument);
  return 0;
}

static thread_t start_thread(void (*body)(void*), void* argument) {
  pthread_t thread;
  /* On the heap, since start_thread may return before the new thread has read it; a local would be
     gone by then. */
  struct start* record = malloc(sizeof *record);
  record->body = body, record->argument = argument;
  pthread_create(&thread, 0, run_body, record);
  return thread;
}

static void join_thread(thread_t thread) { pthread_join(thread, 0); }
#endif

enum { kThreads = 4, kBlocks = 1000, kReplacements = 200000, kLinesEach = 50000 };

/* One thread's share: its own blocks, replaced at random, as a program's worker would. */
static void replace_blocks(void* seed) {
  /* A row for each thread, so the threads share no slot and meet only inside malloc and free. */
  static void* blocks[kThreads][kBlocks];
  /* The seed is also the row, so it must be below kThreads. The state is local because
     bench_random keeps a shared one. */
  unsigned state = (unsigned)(size_t)seed;
  void** mine = blocks[state];
  for (int i = 0; i < kBlocks; ++i) mine[i] = malloc(1 + i % 128);
  for (int i = 0; i < kReplacements; ++i) {
    state = state * 1664525 + 1013904223;
    void** block = &mine[(state >> 8) % kBlocks];
    free(*block);
    *block = malloc(1 + (state >> 20) % 128);
  }
  /* Leaves nothing allocated, so the next round starts with no blocks of this one. */
  for (int i = 0; i < kBlocks; ++i) free(mine[i]);
}

/* Set before the threads of write_together start, and closed only after all of them are joined. */
static FILE* lines;

static void write_lines(void* unused) {
  static const char line[] = "A line of text, about as long as the lines of a program or of a letter are.\n";
  for (int i = 0; i < kLinesEach; ++i) fputs(line + i % 50, lines);
  KEEP(unused);
}

/* Returns when the last thread has ended, so the time is that of the slowest. */
static void together(void (*body)(void*)) {
  thread_t threads[kThreads];
  for (int i = 0; i < kThreads; ++i) threads[i] = start_thread(body, (void*)(size_t)i);
  for (int i = 0; i < kThreads; ++i) join_thread(threads[i]);
}

/* Does the work of the first of the four threads, so with perfect scaling both times would be
   alike. */
static void replace_alone(void) { replace_blocks(0); }
static void replace_together(void) { together(replace_blocks); }

static void write_together(void) {
  lines = fopen("lines", "w");
  together(write_lines);
  fclose(lines);
}

int main(void) {
  bench("+heap: one thread replacing blocks", replace_alone);
  bench("+heap: four threads, each replacing as many", replace_together);
  bench_writing("+text I/O: fputs from four threads", "lines", write_together);
  return 0;
}
