// The per-thread record. Only its own thread touches it.
#pragma once

#include <malloc.h>

#include "core/anchor.h"

struct tm;

struct _CrtLocalData {
  unsigned rand_seed;
  unsigned reserved;
  void* token_position;  // of strtok and _wcstok_xpg
  _Heap default_heap;
  unsigned deferred_signals;
  void* deferred_return;  // the return address that the guard handler replaced

  // Each of these is taken with allocate_for_good by its user, on first need, and freed with the record.
  char* asctime_text;
  tm* calendar_time;
  char* tmpnam_text;
  char* strerror_text;
  char* perror_text;
  char* ecvt_text;
  void* reserved_buffer;
  _SignalHandler* signal_handlers;

  char* conversion_buffer;  // host memory
  void* threadstore;
  void* cppstore;  // the C++ library's area, from the run-time heap: only the record reaches it
  int error;
  int host_error;
};
static_assert(sizeof(_CrtLocalData) == 19 * 4);

// For what the library keeps for a thread or for the process: it comes from the run-time heap, since the
// default heap at its first need may be one of the program's own, which the program destroys when it likes.
// Null when there is no room.
inline void* allocate_for_good(size_t size) { return _umalloc_ptr(_runtime_heap(), size); }

// Null for a thread that has not needed one yet.
inline _CrtLocalData*& local_data_word() {
  return *reinterpret_cast<_CrtLocalData**>(HostThreadLocalAddress(anchor.thread_word));
}

[[gnu::cold, gnu::returns_nonnull]] _CrtLocalData* create_local_data();

inline _CrtLocalData* _CrtGetLocalData() {
  _CrtLocalData* local = local_data_word();
  return local ? local : create_local_data();
}

// Frees the calling thread's record, if it has one, and what it owns.
void release_local_data();

constexpr size_t kConversionBufferSize = 8192;
// Null when the host has no room for it; the stream call that wanted it then fails as if the host had refused
// the transfer.
char* __conv_buf();
