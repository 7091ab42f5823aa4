// The functions that are given a heap or a block: each takes the lock around the engine.
#include <qel/runtime.h>

#include "core/lock.h"
#include "format/strings.h"
#include "memory/block.h"

extern "C" _Heap _ucreate(void* memory, size_t size, int clean, int type, _HeapGetMore* get_more,
                          _HeapRelease* release) {
  return _ucreate_core(memory, size, clean, type, get_more, release);
}

extern "C" _Heap _uaddmem(_Heap heap, void* memory, size_t size, int clean) {
  if (!is_heap(heap)) return nullptr;
  ScopedLock lock(heap->lock, "_uaddmem", 91);
  return lock ? _uaddmem_core(heap, memory, size, clean) : nullptr;
}

// The pools' bucket table counts as bytes in use, but it is not the program's.
static bool is_in_use(const _HeapControl& heap) {
  size_t table =
      heap.pools.buckets ? round_up(sizeof(TrackedBlock) + _msize(heap.pools.buckets), kBlockUnit) : 0;
  return heap.in_use != table || heap.pools.bytes_out;
}

extern "C" int _udestroy(_Heap heap, int force) {
  return is_heap(heap) && (force || !is_in_use(*heap)) ? _udestroy_core(heap) : -1;
}

extern "C" int _uopen(_Heap heap) {
  if (!is_heap(heap)) return -1;
  _heapwalk_lock_init();
  return heap->locking ? _SemOpen(&heap->lock) : 0;
}

extern "C" int _uclose(_Heap heap) {
  if (!is_heap(heap)) return -1;
  return heap->locking ? _SemClose(&heap->lock) : 0;
}

extern "C" int _uheapmin(_Heap heap) {
  if (!is_heap(heap)) return -1;
  ScopedLock lock(heap->lock, "_heapmin", 237);
  return lock ? _uheapmin_core(heap) : -1;
}

extern "C" int _ustats(_Heap heap, _HeapStats* stats) {
  if (!is_heap(heap)) return -1;
  ScopedLock lock(heap->lock, "_ustats", 55);
  if (!lock) return -1;
  const PoolState& pools = heap->pools;
  *stats = {.added = heap->added,
            .used = heap->in_use + pools.bytes_out,
            .tiled = heap->tiled,
            .shared = heap->shared,
            .largest_free = heap->root.size,
            .allocations = heap->allocations + pools.allocations,
            .frees = heap->frees + pools.frees,
            .pool_min = pools.min_request,
            .pool_max = pools.max_request,
            .pool_page_bytes = pools.page_bytes,
            .pool_allocations = pools.allocations,
            .pool_frees = pools.frees,
            .pool_granularity = pools.reported_granularity,
            .pool_used = pools.bytes_out};
  return 0;
}

extern "C" void* _umalloc(_Heap heap, size_t size) { return heap_allocate(heap, size); }

extern "C" void* _ucalloc(_Heap heap, size_t count, size_t size) {
  if (__builtin_mul_overflow(count, size, &size)) return nullptr;
  auto* address = static_cast<char*>(_umalloc(heap, size));
  if (!address) return nullptr;
  // A slot's usable size follows from the heap's pools, which another thread's _upool may change meanwhile.
  // A general block's first byte is where the free block had its marker.
  if (_HeapPool* page = Block(address).page()) {
    ScopedLock lock(heap->lock, "calloc", 77);
    if (lock) size = pool_usable_size(page);
  } else if (size > kBlockUnit && *address == kCleanMarker)
    size = 1;
  fill_bytes(address, 0, size);
  return address;
}

extern "C" void* _urealloc(void* address, size_t size) {
  _Heap heap = _mheap(address);
  if (!heap) return nullptr;
  ScopedLock lock(heap->lock, "realloc", 247);
  return lock ? _urealloc_core(address, size) : nullptr;
}

extern "C" void _ufree(void* address) { heap_free(address); }

extern "C" _Heap _mheap(void* address) {
  _Heap heap = address ? Block(address).heap() : nullptr;
  return is_heap(heap) ? heap : nullptr;
}

// A slot's size follows from the heap's pools, which another thread's _upool may replace meanwhile. A
// visitor or get-more function of the heap holds the lock already, and reads them as it is.
extern "C" size_t _msize(void* address) {
  if (!address) return 0;
  Block block(address);
  _HeapPool* page = block.page();
  if (!page) return block.usable_size();
  _Heap heap = page->heap;
  ScopedLock lock(heap->lock, "_msize", __LINE__, [heap] { return HeldHeapExit::held_here(heap); });
  return pool_usable_size(page);
}
