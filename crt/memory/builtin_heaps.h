// The two heaps that the library makes for itself, and the rule for a thread's default heap.
#pragma once

#include <malloc.h>

#include "core/local.h"

extern _Heap tiled_heap;
// Every thread's default, until the first _udefault.
extern _Heap process_default_heap;

inline _Heap own_default_heap() { return _CrtGetLocalData()->default_heap; }
inline _Heap default_heap() { return process_default_heap ?: own_default_heap(); }

// 0 for success.
int _runtime_heap_init();
int _theap_init();
void _runtime_heap_term();
void _theap_term();

// From the run-time heap, past its pools, and without touching errno, which is to live in the block. Null
// without memory, or with the lock's error in `error`.
void* allocate_thread_record(size_t size, HostError& error);

// The work of a get-more callback: host memory in multiples of `step`, with further HOST_MEM_* flags.
void* commit_for_heap(size_t* size, int* clean, size_t step, unsigned flags);
