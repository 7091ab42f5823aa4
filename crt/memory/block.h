// The common paths of the heap, inline: a general block taken and given back, and the work of _umalloc and
// _ufree around them. So malloc and free, which programs call most, reach the tree with no call in between.
// Every other caller has them as functions: _heap_alloc_block, _heap_free_block, _umalloc and _ufree.
//
// A block's size is not stored: it follows from the requested size and the kind of header, and the kind is
// told by the heap's flags, which are the same when a block is freed as when it was made.
#pragma once

#include <qel/runtime.h>

#include "core/lock.h"
#include "memory/heap.h"

namespace general_block {

constexpr size_t header_size(bool tracked) { return tracked ? sizeof(TrackedBlock) : sizeof(BlockHeader); }

// Below `size` when it does not fit.
constexpr size_t block_size(size_t size, bool tracked) {
  return round_up(size + header_size(tracked), kBlockUnit);
}

// Asks for a chunk that can hold `need` bytes. Gives how much to allocate from it, or 0. `counted` tells how
// the heap's lock is held, as for _heap_alloc_block.
[[gnu::cold]] size_t grow(_HeapControl* heap, size_t need, bool counted);

inline void unlink(_HeapControl* heap, const TrackedBlock& block) {
  (block.previous ? block.previous->next : heap->tracked) = block.next;
  if (block.next) block.next->previous = block.previous;
}

}  // namespace general_block

// The work of _heap_alloc_block, for a block of the kind that `tracked` says, under a lock held as `counted`
// says. The entries pass constants.
[[gnu::always_inline]] inline void* allocate_block(_HeapControl* heap, size_t size, bool tracked,
                                                   bool counted) {
  using namespace general_block;
  size_t need = block_size(size, tracked);
  if (need < size) [[unlikely]]
    return nullptr;
  if (heap->root.size < need) [[unlikely]] {
    size_t granted = grow(heap, need, counted);
    if (!granted) return nullptr;
    size += granted - need;
    need = granted;
  }
  heap->in_use += need;

  void* start = _tree_allocate(heap->root, need);
  if (!tracked) [[unlikely]]
    return &(*static_cast<BlockHeader*>(start) = {size, heap}) + 1;

  ++heap->allocations;
  auto* block = static_cast<TrackedBlock*>(start);
  *block = {nullptr, heap->tracked, {size, heap}};
  if (block->next) block->next->previous = block;
  heap->tracked = block;
  return block + 1;
}

// The work of _heap_free_block for a block that is not a debug block, under a lock held as `counted` says.
[[gnu::always_inline]] inline void free_general_block(_HeapControl* heap, BlockHeader* header, bool counted) {
  using namespace general_block;
  bool tracked = !heap->internal && !heap->adding;
  TreeLink block = {block_size(header->size, tracked), at<_HeapFreeNode>(header + 1, -header_size(tracked))};
  if (block.start() % kBlockUnit || block.size < header->size || block.end() < block.start() ||
      block.end() > heap->high) [[unlikely]]
    return;
  heap->frees += tracked;

  // The links of a block that is already free are stale, so it leaves the list only if the tree takes it.
  TrackedBlock links = *reinterpret_cast<TrackedBlock*>(block.node);
  bool large_tile = heap->tiled && header->size > kTileSize && !heap->adding;
  if (large_tile && release_whole_chunk(heap, block, tracked, counted)) return;
  if (!_tree_insert(heap->root, block)) [[unlikely]]
    return;
  heap->in_use -= block.size;
  if (tracked) unlink(heap, links);
}

// The work of _umalloc. A caller that declares a Guard first may take the lock as a GuardedLock.
template <class Lock = ScopedLock>
[[gnu::always_inline]] inline void* heap_allocate(_Heap heap, size_t size) {
  if (size == 0) return nullptr;
  Lock lock(heap->lock, "malloc", 700);
  if (!lock) [[unlikely]]
    return nullptr;
  if (heap->pools.serves(size)) return pool_allocate(heap, size, Lock::counted);
  // The lock's owner sets the flag only around its own nested calls, so it is clear once the lock is taken.
  // The engine is then told that the block is tracked, and serves the other case all the same.
  if (heap->internal) [[unlikely]]
    return _heap_alloc_block(heap, size, Lock::counted);
  return allocate_block(heap, size, true, Lock::counted);
}

// The work of _ufree, with the same choice of lock.
template <class Lock = ScopedLock>
[[gnu::always_inline]] inline void heap_free(void* address) {
  if (!address) return;
  Block block(address);
  _HeapPool* page = block.page();
  _Heap heap = block.heap();
  if (!heap->locking) [[unlikely]]
    return page ? pool_free(page, address) : _heap_free_block(heap, address);

  // A visitor or get-more function of the heap holds it for this thread, and one that ends the process has
  // the exit functions, destructors and the end of the library free into it meanwhile.
  Lock lock(heap->lock, "free", 1234, [heap] { return HeldHeapExit::held_here(heap); });
  if (!lock) [[unlikely]] {
    // A thread that the end of the process stopped may hold it, or this one, and what it holds is left alone.
    HostError error = lock.error();
    if (!_abort_in_progress() && error != HOST_ERROR_ABANDONED && error != HOST_ERROR_TIMEOUT)
      lock.require(1226);
  } else if (page) {
    pool_free<Lock::counted>(page, address);
  } else if (block.is_debug()) [[unlikely]] {
    free_debug_block(heap, address, Lock::counted);
  } else {
    free_general_block(heap, block.header(), Lock::counted);
  }
}
