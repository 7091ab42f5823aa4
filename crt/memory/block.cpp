// General blocks: the engine's functions, and resizing.
#include <qel/compiler.h>

#include "memory/block.h"

using namespace general_block;

// A C++ exception that comes this way in its search never returns into the frame, and its clause runs before
// the unwind: so the heap goes back then, where the clause can use it, and the unwind finds nothing to do.
int HeldHeapExit::on_unwind(HostExceptionReport* report, HostExceptionRegistration* record, HostContext*,
                            void*) {
  auto* exit = static_cast<HeldHeapExit*>(record);
  if (leaves_for_good(*report) && exit->heap_) {
    if (exit->walking_) exit->walking_->release();
    _HeapControl* heap = exit->heap_;
    // The interrupted callback's caller is not resumed, so what it would have done afterwards is
    // done here. The bounds may still include a chunk that was being released.
    heap->internal = false;
    recompute_bounds(heap);
    if (exit->locked_) {
      release_slot(heap->lock);
      if (exit->counted_) HostExitMustComplete();
    }
    exit->heap_ = nullptr;
  }
  return HOST_CONTINUE_SEARCH;
}

bool HeldHeapExit::held_here(const _HeapControl* heap) {
  for (auto* record = HostThread.chain; record != HOST_END_OF_CHAIN; record = record->previous) {
    auto* exit = static_cast<HeldHeapExit*>(record);
    // Other handlers' records are on the chain too, so the fields mean something only once the
    // handler matches. A frame that on_unwind has emptied has a null heap and no longer counts.
    if (record->handler == on_unwind && exit->heap_ == heap && exit->locked_) return true;
  }
  return false;
}

namespace {

void* get_more(_HeapControl* heap, size_t& size, int& clean, bool counted) {
  HeldHeapExit exit(heap, counted);
  return heap->get_more(heap, &size, &clean);
}

}  // namespace

size_t general_block::grow(_HeapControl* heap, size_t need, bool counted) {
  size_t size = need + sizeof(_HeapChunk) + (heap->internal ? 0 : kBlockUnit);
  if (!heap->get_more || size < need) return 0;
  int clean = 0;
  void* memory = get_more(heap, size, clean, counted);
  // Null from a failed callback is refused here; the failure then shows in the root, the largest
  // free block, being still too small.
  _uaddmem_core(heap, memory, size, clean);
  if (heap->root.size < need) return 0;
  // In a tiled heap, a chunk of more than one tile goes whole to this block, because a large
  // block's chunk is released on freeing only if the block fills it.
  return heap->tiled && size > kTileSize ? heap->root.size : need;
}

namespace {

void* move_block(_HeapControl* heap, void* address, size_t old_size, size_t size) {
  // Allocated before the old block is freed, so on failure the caller still has the old block,
  // unchanged.
  void* moved = _heap_alloc_block(heap, size);
  if (!moved) return nullptr;
  _pfmemcpy(moved, address, min(old_size, size));
  if (_HeapPool* page = Block(address).page())
    pool_free(page, address);
  else
    _heap_free_block(heap, address);
  return moved;
}

}  // namespace

size_t Block::usable_size() const {
  return page() ? pool_usable_size(page()) : header()->size - (is_debug() ? kDebugOverhead : 0);
}

void* _heap_alloc_block(_HeapControl* heap, size_t size, bool counted) {
  return allocate_block(heap, size, !heap->internal, counted);
}

void _heap_free_block(_HeapControl* heap, void* address, bool counted) {
  Block block(address);
  if (block.is_debug()) return free_debug_block(heap, address, counted);
  free_general_block(heap, block.header(), counted);
}

void free_area(_HeapControl* heap, void* start, size_t size, bool counted) {
  auto* header = static_cast<BlockHeader*>(start);
  *header = {size - sizeof *header, heap};
  // Makes the free path reckon with the plain header, which block_size adds back to the size
  // stored above, giving the whole area again. It also keeps the area out of the tracked list and
  // the count of frees.
  FlagScope internal(heap->internal);
  _heap_free_block(heap, header + 1, counted);
}

void* _urealloc_core(void* address, size_t size) {
  Block block(address);
  _HeapControl* heap = block.heap();
  if (size == 0) {
    block.page() ? pool_free(block.page(), address) : _heap_free_block(heap, address);
    return nullptr;
  }
  size_t old_size = block.usable_size();
  if (block.page() || block.is_debug() || (heap->tiled && old_size > kTileSize))
    return size == old_size ? address : move_block(heap, address, old_size, size);

  bool tracked = !heap->internal;
  size_t old_block = block_size(old_size, tracked), new_block = block_size(size, tracked);
  if (new_block < size) return nullptr;
  if (new_block > old_block) return move_block(heap, address, old_size, size);
  // The address lies one header past the block's start, so the header is taken off to find the
  // tail. Shrinking a 96-byte block to 64 gives back its last 32 bytes.
  if (new_block < old_block)
    free_area(heap, at(address, new_block - header_size(tracked)), old_block - new_block);
  block.header()->size = size;
  return address;
}
