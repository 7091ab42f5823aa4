// Pools: pages of equal slots, which serve small requests in constant time.
#include "core/lock.h"
#include "format/strings.h"
#include "memory/heap.h"

namespace {

void push(_HeapPool*& head, _HeapPool* page) {
  page->list = {nullptr, head};
  if (head) head->list.previous = page;
  head = page;
}

// A page without a previous one is the head of its list, so the head itself moves on. The page
// keeps its old links, and callers push it elsewhere or free it next.
void remove(_HeapPool*& head, _HeapPool* page) {
  auto [previous, next] = page->list;
  (previous ? previous->list.next : head) = next;
  if (next) next->list.previous = previous;
}

_HeapPool* make_page(_HeapControl* heap, size_t bucket, size_t slot_size, bool counted) {
  constexpr size_t kDefaultPageSize = 4096, kFewestSlots = 16;
  // When no count is set, 64-byte slots give 4096 / 64 = 64 to a page, while 512-byte slots would
  // give 8 and so get 16.
  size_t slots = heap->pools.slots_per_page ?: max(kDefaultPageSize / slot_size, kFewestSlots);
  size_t size;
  // The page header starts on the block's own header, so that much is taken off the request. A
  // size that wraps gives no page.
  if (__builtin_mul_overflow(slots, slot_size, &size) ||
      __builtin_add_overflow(size, sizeof(_HeapPool) - sizeof(BlockHeader), &size))
    return nullptr;

  FlagScope internal(heap->internal);
  auto* address = static_cast<BlockHeader*>(_heap_alloc_block(heap, size, counted));
  if (!address) return nullptr;
  size_t granted = round_up(address[-1].size + sizeof(BlockHeader), kBlockUnit);
  auto* page = reinterpret_cast<_HeapPool*>(address - 1);
  *page = {kPoolMagic, heap, nullptr, page->first_slot(), 0, uint16_t(slots), uint16_t(bucket), {}};

  // A tiled heap may have handed over a whole chunk.
  size_t block_size = page->block_size(slot_size);
  // The tail is handed back now, because a later release frees just block_size(slot_size) bytes
  // and would leave it behind.
  if (granted > block_size) free_area(heap, at(page, block_size), granted - block_size);
  // The page moves from in_use to page_bytes, so that _ustats can add bytes_out and count
  // handed-out slots, not whole pages.
  heap->in_use -= block_size;
  heap->pools.page_bytes += block_size;
  return page;
}

// The page is empty and on the available list.
void _pool_release(_HeapPool* page, PoolBucket& bucket, size_t slot_size, bool counted = true) {
  _HeapControl* heap = page->heap;
  // The links lie in the page itself, so it is unlinked before its memory goes. The current page
  // then falls back to another available one, or null.
  remove(bucket.available, page);
  if (bucket.current == page) bucket.current = bucket.available;
  size_t block_size = page->block_size(slot_size);
  heap->pools.page_bytes -= block_size;
  heap->in_use += block_size;
  free_area(heap, page, block_size, counted);
}

// Pages with live slots outlast their pools, as ordinary memory in use.
void orphan_pages(_HeapPool* page, size_t slot_size, size_t granularity) {
  for (_HeapPool* next; page; page = next) {
    next = page->list.next;
    page->bucket = _HeapPool::kOrphan;
    page->orphan = {slot_size, granularity};
  }
}

void turn_off(_HeapControl* heap) {
  PoolState& pools = heap->pools;
  // Empty pages go first: an orphan is freed when its last slot comes back, which for an empty one
  // would never happen.
  _uflush_core(heap, 0);
  for (size_t i = 0; i < pools.bucket_count(); ++i) {
    orphan_pages(pools.buckets[i].available, pools.slot_size_of(i), pools.granularity);
    orphan_pages(pools.buckets[i].full, pools.slot_size_of(i), pools.granularity);
  }
  _heap_free_block(heap, pools.buckets);
  heap->in_use += pools.page_bytes;
  pools = {};
}

bool turn_on(_HeapControl* heap, size_t min_request, size_t max_request, size_t slots_per_page,
             unsigned flags) {
  size_t shift = flags & _POOL_GRANULARITY_4 ? 2 : flags & _POOL_GRANULARITY_16 ? 4 : 3;
  PoolState pools = {.max_request = max_request,
                     .min_request = min_request,
                     .shift = shift,
                     .granularity = 1u << shift,
                     .keep_empty = bool(flags & _POOL_KEEP_EMPTY),
                     .flags = flags,
                     .reported_granularity = 1u << shift,
                     .slots_per_page = slots_per_page};
  pools.min_slot = pools.slot_size_for(min_request);
  pools.max_slot = pools.slot_size_for(max_request);
  // With slots of 16 to 64 bytes and a granularity of 8, (48 >> 3) + 1 makes 7 buckets.
  size_t buckets = ((pools.max_slot - pools.min_slot) >> shift) + 1;
  // A slot smaller than its request means that the size wrapped. A page keeps its bucket index and
  // slot count in 16 bits, hence the other limits.
  if (pools.max_slot < max_request || buckets >= UINT16_MAX || slots_per_page >= UINT16_MAX) return false;

  pools.buckets = static_cast<PoolBucket*>(_heap_alloc_block(heap, buckets * sizeof(PoolBucket)));
  if (!pools.buckets) return false;
  fill_bytes(pools.buckets, 0, buckets * sizeof(PoolBucket));
  heap->pools = pools;
  return true;
}

bool flush_bucket(PoolState& pools, size_t index) {
  for (_HeapPool *page = pools.buckets[index].available, *next; page; page = next) {
    if (page->magic != kPoolMagic) return false;
    next = page->list.next;
    if (page->used == 0) _pool_release(page, pools.buckets[index], pools.slot_size_of(index));
  }
  return true;
}

}  // namespace

// The size must lie in the pooled range of a heap whose pools are on, as the bucket index is not
// checked here.
void* pool_allocate(_HeapControl* heap, size_t size, bool counted) {
  PoolState& pools = heap->pools;
  size_t slot_size = pools.slot_size_for(size), index = (slot_size - pools.min_slot) >> pools.shift;
  PoolBucket& bucket = pools.buckets[index];
  ++pools.allocations;
  if (!bucket.current) {
    if (!(bucket.current = make_page(heap, index, slot_size, counted))) return nullptr;
    push(bucket.available, bucket.current);
  }
  pools.bytes_out += slot_size;

  _HeapPool* page = bucket.current;
  void* slot = page->free_slots;
  // Returned slots go out first, each with the link to the next in its first word. Fresh ones are
  // carved off in address order when there are none.
  if (slot) {
    page->free_slots = *static_cast<void**>(slot);
  } else {
    slot = page->fresh_slot;
    page->fresh_slot += slot_size;
    if (page->fresh_slot == page->first_slot() + page->slot_count * slot_size) page->fresh_slot = nullptr;
  }
  ++page->used;
  if (page->is_full()) {
    remove(bucket.available, page);
    push(bucket.full, page);
    bucket.current = bucket.available;
  }
  // The page pointer goes just below the address, within the granularity bytes at the slot's
  // start. With 4-byte pointers and a granularity of 4 it overwrites the free link, so that link
  // has to be read earlier.
  auto* address = at<_HeapPool*>(slot, pools.granularity);
  address[-1] = page;
  return address;
}

template <bool kCounted>
void pool_free(_HeapPool* page, void* address) {
  // With a granularity of 4 this word is also where the free link goes, so it must be cleared
  // before the link is written.
  static_cast<_HeapPool**>(address)[-1] = nullptr;
  --page->used;
  // An orphan is on no list, and heap->pools may describe newer pools by now, so the slot size
  // comes from the page.
  if (page->bucket == _HeapPool::kOrphan) {
    if (page->used == 0) free_area(page->heap, page, page->block_size(page->orphan.slot_size), kCounted);
    return;
  }

  PoolState& pools = page->heap->pools;
  PoolBucket& bucket = pools.buckets[page->bucket];
  size_t slot_size = pools.slot_size_of(page->bucket);
  pools.bytes_out -= slot_size;
  ++pools.frees;
  // Taken before the page can change lists. A page without neighbours is kept even when empty, so
  // that allocating and freeing one slot in turn does not make a page each time.
  bool alone = !page->list.previous && !page->list.next;
  if (page->is_full()) {
    remove(bucket.full, page);
    push(bucket.available, page);
  }
  if (page->used == 0 && !alone && !pools.keep_empty) return _pool_release(page, bucket, slot_size, kCounted);

  bucket.current = page;
  auto* slot = at<void*>(address, -pools.granularity);
  *slot = page->free_slots;
  page->free_slots = slot;
}

template void pool_free<true>(_HeapPool*, void*);
template void pool_free<false>(_HeapPool*, void*);

size_t pool_usable_size(const _HeapPool* page) {
  if (page->bucket == _HeapPool::kOrphan) return page->orphan.slot_size - page->orphan.granularity;
  const PoolState& pools = page->heap->pools;
  return pools.slot_size_of(page->bucket) - pools.granularity;
}

bool pool_has_slot(const _HeapPool* page, const void* address) {
  size_t granularity =
      page->bucket == _HeapPool::kOrphan ? page->orphan.granularity : page->heap->pools.granularity;
  size_t slot_size = pool_usable_size(page) + granularity;
  // An address below the first slot wraps to a huge offset and fails. With 32-byte slots and a
  // granularity of 8, offsets 8 and 40 pass and 32 does not. A freed slot passes too.
  size_t offset = static_cast<const char*>(address) - page->first_slot();
  return offset < page->slot_count * slot_size && offset % slot_size == granularity;
}

int _uflush_core(_HeapControl* heap, size_t size) {
  PoolState& pools = heap->pools;
  if (size && pools.buckets) {
    size_t slot_size = pools.slot_size_for(size);
    if (slot_size < size || slot_size < pools.min_slot || slot_size > pools.max_slot) return 1;
    return !flush_bucket(pools, (slot_size - pools.min_slot) >> pools.shift);
  }
  for (size_t i = 0; i < pools.bucket_count(); ++i)
    if (!flush_bucket(pools, i)) return 1;
  return 0;
}

extern "C" int _uflush(_Heap heap, size_t size) {
  if (!is_heap(heap)) return 1;
  FlagScope unlocked(heap->unlocked);
  return _uflush_core(heap, size);
}

extern "C" int _upool(_Heap heap, size_t min_request, size_t max_request, size_t slots_per_page,
                      unsigned flags) {
  if (!is_heap(heap)) return 1;
  ScopedLock lock(heap->lock, "_upool");
  if (!lock) return -1;
  // A reversed range is refused before the old pools are touched, while two zeros turn them off
  // and succeed. If turn_on fails, the old pools are already gone.
  if (max_request < min_request) return 1;
  if (heap->pools.buckets) turn_off(heap);
  return max_request && !turn_on(heap, min_request, max_request, slots_per_page, flags);
}
