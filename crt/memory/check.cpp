/*
 * Walks a heap's control block, tracked blocks, chunks, pools and free tree, and ends at the first
 * damage. A step names with expect() what a failure would mean, then tests with require(). A
 * failed test, or a fault on the way, reaches stop(), which turns the pending finding into the
 * result and jumps back into run(). The free-tree walk also adds up the bytes that free_total
 * compares with the heap's own counts, so it has to come first.
 */
#include "memory/check.h"

#include "format/strings.h"

int HeapCheck::on_fault(HostExceptionReport* report, HostExceptionRegistration* record, HostContext*, void*) {
  auto* check = static_cast<HeapCheck*>(record);
  // With nothing pending, as during a visitor's call, the fault is left to the other handlers.
  if (report->number == HOST_EXC_ACCESS_VIOLATION && !(report->flags & HOST_REPORT_UNWINDING) &&
      check->pending_)
    check->stop();
  return HOST_CONTINUE_SEARCH;
}

void HeapCheck::expect(const Finding& finding) {
  // The fences keep the compiler from moving heap reads across the store; a read that faults would
  // otherwise be reported as the wrong damage.
  __atomic_signal_fence(__ATOMIC_SEQ_CST);
  pending_ = finding;
  __atomic_signal_fence(__ATOMIC_SEQ_CST);
}

void HeapCheck::stop() {
  found_ = pending_;
  longjmp(stop_, 1);
}

bool HeapCheck::in_heap(const void* block, size_t size) const {
  auto start = reinterpret_cast<uintptr_t>(block);
  // `low` was recorded one header past a chunk's first block, hence the addition. The size is
  // compared with the room left because a sum could wrap: in 32 bits, 0x8000 + 0xFFFFF000 gives
  // 0x7000, which would pass below a `high` of 0x9000.
  return start % kBlockUnit == 0 && start + sizeof(BlockHeader) >= heap_->low && start < heap_->high &&
         size <= heap_->high - start;
}

// A fault in the visitor is the program's own.
void HeapCheck::visit(const void* address, size_t size, int entry, const char* file, size_t line) {
  if (!visitor_) return;
  Finding pending = pending_;
  expect({});
  // The pending finding is empty here, so a visitor that ends the walk leaves a result of no
  // damage.
  if (visitor_(address, size, entry, _HEAPOK, file, line)) stop();
  expect(pending);
}

void HeapCheck::fill(void* start, void* end) const {
  if (fill_ != _HEAP_NO_FILL) fill_bytes(start, fill_, static_cast<char*>(end) - static_cast<char*>(start));
}

void HeapCheck::control_block() {
  expect(Damage::kNotAHeap, nullptr);
  require(heap_->magic == kHeapMagic);
  expect(Damage::kEmpty, nullptr);
  require(heap_->added || heap_->in_use);
}

// Each block must point back at the one before, so the list cannot loop.
void HeapCheck::tracked_blocks() {
  TrackedBlock* previous = nullptr;
  for (TrackedBlock* block = heap_->tracked; block; previous = block, block = block->next) {
    expect({Damage::kTrackedBlock, block + 1, block});
    require(in_heap(block, sizeof *block));
    size_t size = block->header.size;
    // The size is held to in_use before the header is added to it, so a huge damaged size fails
    // there instead of wrapping in the sum.
    require(block->previous == previous && block->header.heap == heap_ && size <= heap_->in_use &&
            in_heap(block, sizeof *block + size) && (!block->next || in_heap(block->next, sizeof *block)));
    visit(block + 1, size, _USEDENTRY);
  }
}

// The running total ends a list that loops.
void HeapCheck::chunks() {
  size_t left = heap_->added;
  for (_HeapChunk* chunk = heap_->chunks; chunk; chunk = chunk->next) {
    expect(Damage::kChunk, chunk);
    // The body is tested, not the chunk's header, which for the lowest chunk lies below the heap's
    // bounds.
    require(in_heap(chunk + 1, kBlockUnit) && chunk->is_sound() && chunk->slack <= 2 * kBlockUnit &&
            chunk->start_slack <= kBlockUnit);
    expect(Damage::kChunkTotal, chunk);
    // A size of 0 would let a looping list run on without using up the total.
    require(chunk->size && chunk->size <= left);
    left -= chunk->size;
  }
  expect(Damage::kChunkTotal, heap_);
  require(left == 0);
}

void HeapCheck::pools() {
  const PoolState& pools = heap_->pools;
  expect(Damage::kPool, heap_);
  size_t page_bytes = 0;
  if (pools.buckets) {
    require(pools.shift >= 2 && pools.shift <= 4 && pools.granularity == 1u << pools.shift &&
            pools.min_slot == pools.slot_size_for(pools.min_request) &&
            pools.max_slot == pools.slot_size_for(pools.max_request) && pools.min_slot <= pools.max_slot &&
            in_heap(pools.buckets, pools.bucket_count() * sizeof(PoolBucket)));
    for (size_t i = 0; i < pools.bucket_count(); ++i)
      page_bytes +=
          pool_pages(pools.buckets[i].available, i, false) + pool_pages(pools.buckets[i].full, i, true);
  }
  expect(Damage::kPoolTotal, heap_);
  require(page_bytes == pools.page_bytes);
}

size_t HeapCheck::pool_pages(_HeapPool* page, size_t bucket, bool full) {
  size_t slot_size = heap_->pools.slot_size_of(bucket), bytes = 0;
  for (_HeapPool* previous = nullptr; page; previous = page, page = page->list.next) {
    expect(Damage::kPool, page);
    require(in_heap(page, sizeof *page));
    require(page->magic == kPoolMagic && page->heap == heap_ && page->bucket == bucket &&
            page->list.previous == previous && page->is_full() == full &&
            in_heap(page, page->block_size(slot_size)));
    pool_slots(page, slot_size);
    bytes += page->block_size(slot_size);
  }
  return bytes;
}

void HeapCheck::pool_slots(_HeapPool* page, size_t slot_size) {
  // Slots below `fresh` have been handed out at least once; those from it on never were. A null
  // fresh_slot means that none of the latter remain.
  char *first = page->first_slot(), *end = first + page->slot_count * slot_size,
       *fresh = page->fresh_slot ?: end;
  auto is_slot = [=](char* slot, char* limit) {
    return slot >= first && slot < limit && (slot - first) % slot_size == 0;
  };
  require(fresh == end || is_slot(fresh, end));

  size_t handed_out = (fresh - first) / slot_size, free_slots = 0;
  for (void* slot = page->free_slots; slot; slot = *static_cast<void**>(slot))
    require(is_slot(static_cast<char*>(slot), fresh) && ++free_slots <= handed_out);

  size_t used = 0;
  for (char* slot = first; slot != fresh; slot += slot_size) {
    // A slot in use holds its page's address in the word just before the caller's block.
    auto* address = at<_HeapPool*>(slot, heap_->pools.granularity);
    bool in_use = address[-1] == page;
    used += in_use;
    // The first word stays as it is, because it links the free list.
    if (!in_use) fill(slot + sizeof(void*), slot + slot_size);
    visit(address, slot_size, in_use ? _USEDENTRY : _FREEENTRY);
  }
  // If 7 of 10 slots were handed out and 3 are on the free list, exactly 4 must be in use. The
  // count of free slots also ended a list that loops.
  require(used == page->used && used + free_slots == handed_out);
  fill(fresh, end);
  if (fresh != end) visit(fresh, end - fresh, _FREEENTRY);
}

void HeapCheck::free_node(TreeLink link) {
  expect(Damage::kFreeNode, link.node);
  require(in_heap(link.node, link.size) && link.size % kBlockUnit == 0 &&
          link.size <= heap_->added - heap_->in_use);
  char& marker = link.node->marker;
  require(link.size == kBlockUnit || marker == kCleanMarker || marker == kDirtyMarker);

  auto [left, right] = link.node->child;
  expect({Damage::kFreeOrder, link.node, left.node});
  // Sizes never grow on the way down, so the root is the largest free block; addresses rise from
  // left to right.
  require(!left || (left.size <= link.size && left.start() < link.start()));
  expect({Damage::kFreeOrder, link.node, right.node});
  require(!right || (right.size <= link.size && right.start() > link.start()));

  free_bytes_ += link.size;
  if (fill_ != _HEAP_NO_FILL && link.size > kBlockUnit) {
    // Filling starts at the marker to spare the child links, which the walk still needs. It
    // overwrites the marker, which is then set to say that the memory is no longer clean.
    fill(&marker, at(link.node, link.size));
    marker = kDirtyMarker;
  }
  visit(link.node, link.size, _FREEENTRY);
}

// A node, its left subtree, its right subtree. The tree can be as deep as it is large and may be damaged,
// so the walk neither recurses nor threads it. It remembers the most recent right subtrees that are still
// to do, and finds the forgotten ones again by descending from the root to the node it has just finished.
void HeapCheck::free_store() {
  struct Subtree {
    TreeLink link;
    uintptr_t low, high;  // every node must lie between these, which also rules out a cycle
  };
  constexpr size_t kRemembered = 1024;
  Subtree pending[kRemembered];
  size_t top = 0, count = 0;
  bool forgot = false;

  // Steps to a child, keeping the right subtree for later when it goes left.
  auto step = [&](Subtree from, Side side) -> Subtree {
    auto [left, right] = from.link.node->child;
    Subtree upper = {right, from.link.end(), from.high};
    if (side == kRight) return upper;
    if (right) {
      pending[top++ % kRemembered] = upper;
      // `pending` is a ring: the 1025th subtree overwrites the oldest, and only the flag records
      // the loss.
      count == kRemembered ? forgot = true : ++count;
    }
    return {left, from.low, from.link.start()};
  };

  const Subtree whole = {heap_->root, 0, UINTPTR_MAX};
  for (Subtree here = whole; here.link;) {
    expect(Damage::kFreeOrder, here.link.node);
    require(here.link.start() >= here.low && here.link.end() <= here.high);
    free_node(here.link);

    uintptr_t done = here.link.start();
    here = step(here, here.link.node->child[kLeft] ? kLeft : kRight);
    if (here.link) continue;
    if (count == 0 && forgot) {
      forgot = false;
      // The finished node has no children. Where the path to it turns left, the right subtree is
      // still to do, and step() remembers it again; where it turns right, everything to the left
      // is done. If these overflow the ring too, the flag is set once more.
      for (Subtree path = whole; path.link.start() != done;)
        path = step(path, done < path.link.start() ? kLeft : kRight);
    }
    if (count) --count, here = pending[--top % kRemembered];
  }
}

void HeapCheck::free_total() {
  expect(Damage::kFreeTotal, heap_);
  // With 4096 bytes added, 1024 in use and 1024 in pool pages, the tree must hold 2048.
  require(!heap_->root || free_bytes_ == heap_->added - heap_->in_use - heap_->pools.page_bytes);
}
