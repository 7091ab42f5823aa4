// The library's static objects are built and destroyed through a table of records, never by ELF constructors.
// A file adds a record like this:
//
//   STATIC_RECORD streams_record = {destroy_streams, build_streams, kStandardStreamsPriority};
#pragma once

#include <qel/cxx.h>

struct __CtorDtorRecord {
  void (*terminator)(int flag);  // either may be null
  void (*initialiser)(int flag);
  union {
    unsigned priority;           // lower runs earlier
    __CtorDtorRecord* previous;  // once the table is sorted
  };
  __CtorDtorRecord* next;
};
static_assert(sizeof(__CtorDtorRecord) == 16);

// The linker gathers this section into the table. The alignment keeps padding out of it.
#define STATIC_RECORD [[gnu::section("qel_ctordtor"), gnu::used, gnu::aligned(4)]] constinit __CtorDtorRecord

enum : unsigned {
  kFormatBufferPriority = 0x80000000,
  kStandardStreamsPriority,
  kLocalesLockPriority,
  kStreamsLockPriority,
  kMallocsLockPriority,
};

// Frees the reserve of operator new, which is no static object of the table; the unload calls it after the
// terminators.
void release_new_reserve();
