// A heap's life, and the areas of memory that it is made of.
#include "format/strings.h"
#include "memory/block.h"

namespace {

void forget_bounds(_HeapControl* heap) {
  // An empty range that contains no address; the first chunk's values replace all three through
  // min and max.
  heap->low = UINTPTR_MAX;
  heap->high = 1;
  heap->smallest_chunk = SIZE_MAX;
}

void extend_bounds(_HeapControl* heap, const _HeapChunk* chunk) {
  // The lowest address that a caller's block can have, one plain header into the body.
  heap->low = min(heap->low, chunk->body().start() + sizeof(BlockHeader));
  heap->high = max(heap->high, chunk->body().end());
  heap->smallest_chunk = min(heap->smallest_chunk, chunk->size);
}

// Unlinks a chunk and hands its area to the callback exactly as it was added.
void release_chunk(_HeapControl* heap, _HeapChunk*& link) {
  _HeapChunk* chunk = link;
  // `link` is the field that points at the chunk, in the heap or in the chunk before. It is moved
  // on first, because the chunk's memory is gone after the callback.
  link = chunk->next;
  heap->added -= chunk->size;
  heap->release(heap, at(chunk, -chunk->start_slack), sizeof *chunk + chunk->size + chunk->slack);
}

// The same while the heap's lock is held, as `counted` says, unless _uflush runs without it. The release
// function may use the heap, and then holds the lock.
void release_held_chunk(_HeapControl* heap, _HeapChunk*& link, bool counted) {
  bool locked = !heap->unlocked;
  // Cleared for the length of the callback, then put back as it was found.
  heap->unlocked = false;
  HeldHeapExit exit(heap, counted, nullptr, locked);
  release_chunk(heap, link);
  heap->unlocked = !locked;
}

void _tree_release_chunk(_HeapControl* heap, TreeLink* body, _HeapChunk*& link) {
  // The node lies inside the chunk, so its children must take its place in the tree before the
  // memory is released.
  _tree_merge(body, {}, body->node->child[kLeft], body->node->child[kRight]);
  release_held_chunk(heap, link, true);
}

// For a unit of 16, an address ending in 4 gives 12 and an aligned one gives 0.
size_t bytes_to_alignment(const void* address) { return -reinterpret_cast<uintptr_t>(address) % kBlockUnit; }

}  // namespace

void recompute_bounds(_HeapControl* heap) {
  forget_bounds(heap);
  // Taking a chunk away cannot be undone in a minimum or maximum, so all the remaining chunks are
  // gone through.
  for (_HeapChunk* chunk = heap->chunks; chunk; chunk = chunk->next) extend_bounds(heap, chunk);
}

_HeapControl* _ucreate_core(void* memory, size_t size, int clean, int type, _HeapGetMore* get_more,
                            _HeapRelease* release) {
  _heapwalk_lock_init();
  size_t skipped = bytes_to_alignment(memory);
  if (!memory || size < sizeof(_HeapControl) + skipped) return nullptr;
  auto* heap = at<_HeapControl>(memory, skipped);
  *heap = {};

  bool shared = type & _HEAP_SHARED;
  type &= ~_HEAP_SHARED;
  if (type != _HEAP_TILED && type != _HEAP_REGULAR) return nullptr;
  if ((shared ? _SemSharedCreate : _SemCreate)(&heap->lock, 1)) return nullptr;

  // Written only once the type is accepted and the lock exists, so a creation that fails does not
  // leave a heap that looks valid.
  heap->magic = heap->end_magic = kHeapMagic;
  heap->locking = true;
  heap->shared = shared;
  heap->tiled = type == _HEAP_TILED;
  heap->get_more = get_more;
  heap->release = release;
  // Must come before the first chunk is added: the zero that clearing left in `low` would survive
  // every later minimum.
  forget_bounds(heap);
  _uaddmem_core(heap, heap + 1, size - skipped - sizeof *heap, clean);
  // This chunk shares its memory with the control block, so the release paths pass it over. It is
  // null if the rest was too small for a chunk.
  heap->initial_chunk = heap->chunks;
  return heap;
}

_HeapControl* _uaddmem_core(_HeapControl* heap, void* memory, size_t size, int clean) {
  constexpr size_t kSmallestChunk = sizeof(_HeapChunk) + 2 * kBlockUnit;
  size_t skipped = bytes_to_alignment(memory);
  if (!heap || !memory || size < kSmallestChunk + skipped || size > ~reinterpret_cast<uintptr_t>(memory))
    return nullptr;
  size_t rounded = (size - skipped) & -kBlockUnit;

  // The slack remembers what alignment cost, so that release can return the exact area. For a unit
  // of 16, 1000 bytes that start 4 short of a boundary give a start slack of 4, 992 bytes for
  // header and body, and a slack of 8 in all.
  auto* chunk = at<_HeapChunk>(memory, skipped);
  *chunk = {_HeapChunk::kFrontTag, uint8_t(size - rounded), uint8_t(skipped), rounded - sizeof *chunk,
            heap->chunks,          _HeapChunk::kBackTag};
  heap->chunks = chunk;
  heap->added += chunk->size;
  // Counted as in use only because free_area below subtracts it again. The bounds, too, must be
  // extended first, or the free path would reject a block that ends above `high`.
  heap->in_use += chunk->size;
  extend_bounds(heap, chunk);

  // While set, the free path neither counts a free nor hands a large tiled area straight back to
  // the release function.
  FlagScope adding(heap->adding);
  free_area(heap, chunk->body().node, chunk->size);
  chunk->body().node->marker = clean == 1 ? kCleanMarker : kDirtyMarker;
  return heap;
}

bool release_whole_chunk(_HeapControl* heap, TreeLink block, bool tracked, bool counted) {
  if (!heap->release) return false;
  for (_HeapChunk** link = &heap->chunks; _HeapChunk* chunk = *link; link = &chunk->next) {
    if (chunk->body().node != block.node) continue;
    // False sends the block to the free tree instead: the initial chunk must stay, and a block of
    // another size does not fill its chunk.
    if (chunk == heap->initial_chunk || chunk->size != block.size) return false;
    heap->in_use -= block.size;
    // The links are in the block itself, so this has to precede the release.
    if (tracked) general_block::unlink(heap, *reinterpret_cast<TrackedBlock*>(block.node));
    release_held_chunk(heap, *link, counted);
    recompute_bounds(heap);
    return true;
  }
  return false;
}

int _uheapmin_core(_HeapControl* heap) {
  if (!heap->pools.keep_empty && _uflush_core(heap, 0)) return -1;
  // When even the largest free block is smaller than every chunk, no chunk can be wholly free.
  if (!heap->release || heap->root.size < heap->smallest_chunk) return 0;
  // After a release `*link` already names the next chunk, so the link advances only when a chunk
  // is kept.
  for (_HeapChunk** link = &heap->chunks; _HeapChunk* chunk = *link;) {
    if (!chunk->is_sound()) return -1;
    if (TreeLink* body = chunk == heap->initial_chunk ? nullptr : _tree_find(heap->root, chunk->body()))
      _tree_release_chunk(heap, body, *link);
    else
      link = &chunk->next;
  }
  recompute_bounds(heap);
  return 0;
}

int _udestroy_core(_HeapControl* heap) {
  // Without a release function no chunk is handed back. The initial chunk is left to the caller,
  // since the control block written to below lies in the same memory.
  for (_HeapChunk** link = &heap->chunks; heap->release && *link;) {
    if (!(*link)->is_sound()) return -1;
    if (*link == heap->initial_chunk)
      link = &(*link)->next;
    else
      release_chunk(heap, *link);
  }
  fill_bytes(heap, 0, sizeof *heap);
  heap->magic = heap->end_magic = kDeadHeapMagic;
  return 0;
}
