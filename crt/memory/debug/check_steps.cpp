// The steps of a heap check that know of the debug layer's records and of its callers' arguments.
#include "format/strings.h"
#include "memory/check.h"
#include "memory/debug/records.h"
#include "memory/debug/settings.h"

namespace {

const BlockHeader* internal_header(const void* address) {
  return static_cast<const BlockHeader*>(address) - 1;
}
const DebugPrefix* prefix_of(const void* data) { return static_cast<const DebugPrefix*>(data) - 1; }

bool is_aligned(const void* address, size_t unit) { return reinterpret_cast<uintptr_t>(address) % unit == 0; }

}  // namespace

// ---- Records and file names ----

void HeapCheck::record_table() {
  // The later steps index the table through record_at, so the table's place, depth and capacity
  // have to be proved before any record is read.
  const DebugState& debug = heap_->debug;
  expect(Damage::kControlBlock, heap_);
  // kNoRecord is allowed for both: it stands for an empty free list and for a check that has no
  // record.
  require(debug.free_record >= kNoRecord && debug.free_record < debug.record_capacity &&
          debug.checked_record >= kNoRecord && debug.checked_record < debug.record_capacity);
  // A heap that has not yet made a debug block has no table, and then its capacity must be 0 as
  // well.
  if (!debug.records) return require(debug.record_capacity == 0);
  const BlockHeader* header = internal_header(debug.records);
  require(in_heap(header, sizeof *header) && debug.stack_depth >= 0 && debug.stack_depth <= kMostStackFrames);

  expect(Damage::kControlBlock, header);
  // Dividing the block's size by the record size, instead of multiplying the capacity, keeps a
  // damaged capacity from wrapping round and passing.
  require(header->heap == heap_ && in_heap(header, header->size) &&
          size_t(debug.record_capacity) <= header->size / record_size(debug));
}

void HeapCheck::debug_records() {
  record_table();
  const DebugState& debug = heap_->debug;
  for (int index = 0; index < debug.record_capacity; ++index) {
    const _DebugRecord& record = record_at(debug, index);
    expect(Damage::kControlBlock, &record);
    // The tests below use this one copy, so they all judge the same state and number.
    _DebugRecord seen = record;

    expect(Damage::kRecordState, &record);
    // The run must reach exactly to the table's end: at index 700 of 1024 the number must be -324,
    // as 700 + 324 is 1024. The records after it were never written, so the walk stops here.
    if (seen.starts_unused_run()) return require(index - seen.number == debug.record_capacity);
    if (seen.has_block())
      debug_block(record, index);
    else if (seen.state == _DebugRecord::kFree)
      require(seen.number < debug.record_capacity);
    else
      require(seen.state == _DebugRecord::kLastCheck);
  }
}

// Works outward from the header: each test proves the memory or the value that the next one reads.
// The size in the header, for one, must be sound before it is used to find the guard word.
void HeapCheck::debug_block(const _DebugRecord& record, int index) {
  const DebugPrefix* prefix = prefix_of(record.block);
  const BlockHeader* header = internal_header(prefix);
  auto expect_at = [&](Damage kind, const void* word) { expect({kind, record.block, word, &record}); };

  expect(Damage::kRecordAddress, &record);
  require(in_heap(header, sizeof *header + kDebugOverhead));
  expect_at(Damage::kDebugHeapWord, &header->heap);
  require(header->heap == heap_);
  expect_at(Damage::kDebugSize, &header->size);
  require(header->size > kDebugOverhead && header->size <= heap_->in_use &&
          in_heap(header, sizeof *header + header->size));
  expect_at(Damage::kDebugIndex, &prefix->record);
  // The record led to this block, and the block's prefix must lead back to the same record.
  require(prefix->record == index);
  expect_at(Damage::kDebugZeroWord, &prefix->zero);
  require(prefix->zero == 0);

  size_t size = header->size - kDebugOverhead;
  auto* guard = at<unsigned>(record.block, size);
  expect_at(Damage::kGuardWord, guard);
  // In a tiled heap the guard is not judged once the block is larger than a tile.
  require((heap_->tiled && header->size > kTileSize) || *guard == kDebugGuard);

  visit(&record, sizeof record, _USEDENTRY);
  visit(record.block, size, _USEDENTRY, record.file, record.line());
}

// The names must ascend, so the list cannot loop.
void HeapCheck::file_names() {
  // Starting from the empty text also rules out an empty name, which _debug_new_record does not
  // store.
  const char* previous = "";
  for (DebugFileName* entry = heap_->debug.file_names; entry; entry = entry->next) {
    expect(Damage::kFileName, entry);
    require(in_heap(internal_header(entry), sizeof *entry) && entry->tag == DebugFileName::kTag &&
            length_of(entry->text(), DebugFileName::kLongest + 1) <= DebugFileName::kLongest &&
            strcmp(previous, entry->text()) < 0);
    previous = entry->text();
  }
}

// ---- Arguments ----

void HeapCheck::heap_argument() {
  expect(Damage::kNotAHeap, heap_);
  require(heap_);
  // Both magic words are read once, and a destroyed heap is told from a damaged one by testing for
  // the dead value first. One dead word is enough.
  unsigned first = heap_->magic, last = heap_->end_magic;
  expect(Damage::kDestroyedHeap, heap_);
  require(first != kDeadHeapMagic && last != kDeadHeapMagic);
  expect(Damage::kControlBlock, heap_);
  // `shared` is read as a raw byte because a bool that holds anything but 0 or 1 has no defined
  // value in C++.
  require(first == kHeapMagic && last == kHeapMagic && *at<uint8_t>(&heap_->shared, 0) <= 1);
}

void HeapCheck::block_argument(const void* address) {
  expect(Damage::kNotABlock, address);
  Block block(address);
  // Only a pool slot can be where no header would put a block.
  bool plausible = is_aligned(address, sizeof(BlockHeader));
  // The word just in front of the address goes into the finding as its detail, so a report can
  // show what stood there.
  expect({plausible ? Damage::kNoHeapForBlock : Damage::kNotABlock, address, *at<void*>(address, -4)});
  require(block.page() || plausible);
  heap_ = block.heap();
  expect({Damage::kNoHeapForBlock, address, heap_});
  require(is_heap(heap_));
}

// Another thread's call moves these, and the heap's bounds, so they can only be judged under the lock.
void HeapCheck::list_heads() {
  record_table();
  expect(Damage::kControlBlock, heap_);
  const DebugFileName* names = heap_->debug.file_names;
  require((!names || in_heap(internal_header(names), sizeof *names)) &&
          (!heap_->tracked || in_heap(heap_->tracked, sizeof(TrackedBlock))));
}

// A block that was freed can keep its header, so its record or its neighbour must vouch for it. When that
// fails, damage may be the better explanation.
void HeapCheck::block_in_use(const void* address) {
  expect(Damage::kNotABlock, address);
  Block block(address);
  if (const _HeapPool* page = block.page())
    return require(in_heap(page, sizeof *page) && pool_has_slot(page, address));
  // The alignment and the bounds come first, as the tests below read the memory in front of the
  // address.
  require(is_aligned(address, kBlockUnit) && in_heap(address, 1));

  if (block.is_debug()) {
    const DebugState& debug = heap_->debug;
    int index = prefix_of(address)->record;
    // free_record sets the state to kFree, so a block freed earlier fails here even if its prefix
    // still holds the old index. The bounds on the index must be tested before record_at uses it.
    if (index >= 0 && index < debug.record_capacity && record_at(debug, index).has_block() &&
        record_at(debug, index).block == address)
      return;
    debug_records();
  } else {
    auto* tracked = static_cast<const TrackedBlock*>(address) - 1;
    const TrackedBlock* previous = tracked->previous;
    // A tracked block is vouched for by the one before it, or by the heap's list head if it is the
    // first. `previous` may be garbage, so it must lie in the heap before it is followed.
    if (previous ? in_heap(previous, sizeof *previous) && previous->next == tracked
                 : heap_->tracked == tracked)
      return;
    tracked_blocks();
  }
  expect(Damage::kNotABlock, address);
  stop();
}
