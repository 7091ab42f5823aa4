// The process's local descriptor table, and the thread pointers that have to live in it.
//
// qemu-i386 gives all threads one global descriptor table, so whenever a thread reloads GS, as each return
// from a signal handler does, it gets the newest thread's storage. Where that is so, each thread keeps its
// thread pointer in a local descriptor of its own.
#pragma once

#include <asm/ldt.h>

#include "system.h"

#pragma GCC visibility push(hidden)

constexpr unsigned kLocalUserSelector = 7;  // the low bits: local table, privilege level 3

// Gives a selector for the descriptor, or 0 when the table is full.
unsigned add_descriptor(user_desc descriptor);

// The next three are called with every signal blocked, and by one thread at a time.

// Spans the creation of a thread, for which the system library wants GS to be a global selector.
class ThreadCreation {
 public:
  ThreadCreation();
  ThreadCreation(const ThreadCreation&) = delete;
  ~ThreadCreation();
};

void secure_thread_pointer();
void release_thread_pointer();

#pragma GCC visibility pop
