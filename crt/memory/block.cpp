// General blocks. A block's size is not stored: it follows from the requested size and the kind of header,
// and the kind is told by the heap's flags, which are the same when a block is freed as when it was made.
#include <qel/compiler.h>

#include "memory/heap.h"

namespace {

size_t header_size(bool tracked) { return tracked ? sizeof(TrackedBlock) : sizeof(BlockHeader); }

// Below `size` when it does not fit.
size_t block_size(size_t size, bool tracked) { return round_up(size + header_size(tracked), kBlockUnit); }

// Asks for a chunk that can hold `need` bytes. Gives how much to allocate from it, or 0.
[[gnu::cold]] size_t grow(_HeapControl* heap, size_t need) {
  size_t size = need + sizeof(_HeapChunk) + (heap->internal ? 0 : kBlockUnit);
  if (!heap->get_more || size < need) return 0;
  int clean = 0;
  void* memory = heap->get_more(heap, &size, &clean);
  _uaddmem_core(heap, memory, size, clean);
  if (heap->root.size < need) return 0;
  return heap->tiled && size > kTileSize ? heap->root.size : need;
}

void unlink(_HeapControl* heap, const TrackedBlock& block) {
  (block.previous ? block.previous->next : heap->tracked) = block.next;
  if (block.next) block.next->previous = block.previous;
}

void* move_block(_HeapControl* heap, void* address, size_t old_size, size_t size) {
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

void* _heap_alloc_block(_HeapControl* heap, size_t size) {
  bool tracked = !heap->internal;
  size_t need = block_size(size, tracked);
  if (need < size) return nullptr;
  if (heap->root.size < need) {
    size_t granted = grow(heap, need);
    if (!granted) return nullptr;
    size += granted - need;
    need = granted;
  }
  heap->in_use += need;

  void* start = _tree_allocate(heap->root, need);
  if (!tracked) return &(*static_cast<BlockHeader*>(start) = {size, heap}) + 1;

  ++heap->allocations;
  auto* block = static_cast<TrackedBlock*>(start);
  *block = {nullptr, heap->tracked, {size, heap}};
  if (block->next) block->next->previous = block;
  heap->tracked = block;
  return block + 1;
}

void _heap_free_block(_HeapControl* heap, void* address) {
  Block decoded(address);
  if (decoded.is_debug()) return free_debug_block(heap, address);
  BlockHeader* header = decoded.header();
  bool tracked = !heap->internal && !heap->adding;
  TreeLink block = {block_size(header->size, tracked), at<_HeapFreeNode>(header + 1, -header_size(tracked))};
  if (block.start() % kBlockUnit || block.size < header->size || block.end() < block.start() ||
      block.end() > heap->high)
    return;
  heap->frees += tracked;

  // The links of a block that is already free are stale, so it leaves the list only if the tree takes it.
  TrackedBlock links = *reinterpret_cast<TrackedBlock*>(block.node);
  bool large_tile = heap->tiled && header->size > kTileSize && !heap->adding;
  if (!(large_tile && release_whole_chunk(heap, block)) && !_tree_insert(heap->root, block)) return;
  heap->in_use -= block.size;
  if (tracked) unlink(heap, links);
}

void free_area(_HeapControl* heap, void* start, size_t size) {
  auto* header = static_cast<BlockHeader*>(start);
  *header = {size - sizeof *header, heap};
  FlagScope internal(heap->internal);
  _heap_free_block(heap, header + 1);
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
  if (new_block < old_block)
    free_area(heap, at(address, new_block - header_size(tracked)), old_block - new_block);
  block.header()->size = size;
  return address;
}
