// The two heaps that the library makes for itself, and the rule for a thread's default heap.
#pragma once

#include <malloc.h>

#include "core/local.h"

extern _Heap tiled_heap;
// Every thread's default, until the first _udefault.
extern _Heap process_default_heap;

inline _Heap default_heap() { return process_default_heap ?: _CrtGetLocalData()->default_heap; }

// 0 for success.
int _runtime_heap_init();
int _theap_init();
void _runtime_heap_term();
void _theap_term();

// From the run-time heap, past its pools, and without touching errno, which is to live in the block.
void* allocate_thread_record(size_t size);
