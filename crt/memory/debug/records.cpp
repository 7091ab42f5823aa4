/*
 * Keeps the table of debug records that lies inside each heap. Records are taken from a free list
 * whose last part may be a run of never-used records, and the table grows when the list is empty.
 * File names are copied into the heap, once each, where the caller's own pointer might not last.
 * The table and the names are themselves internal blocks, and the caller must hold the heap's
 * lock.
 */
#include "memory/debug/records.h"

#include "format/strings.h"
#include "memory/debug/settings.h"
#include "memory/debug/traceback.h"

namespace {

void mark_free(_DebugRecord& record, int link) {
  record.number = link;
  record.state = _DebugRecord::kFree;
}

// The free list is empty, and becomes the run of new records.
bool grow_table(_HeapControl* heap) {
  constexpr int kGrowth = 1024;
  DebugState& debug = heap->debug;
  // The depth sets the size of a record, so it must be settled before the first table is laid out.
  debug.stack_depth = stack_depth_of(heap);
  // When memory is short a smaller step may still fit: 1024 more records are tried first, then
  // 512, and so on down to 1.
  for (int more = kGrowth; more; more /= 2) {
    int capacity = debug.record_capacity + more;
    size_t size;
    // The limit keeps the highest index, 8388607, within the signed 24 bits of `number`.
    if (capacity > _DebugRecord::kMostRecords || __builtin_mul_overflow(capacity, record_size(debug), &size))
      continue;
    auto* table = static_cast<_DebugRecord*>(allocate_internal(heap, size));
    if (!table) continue;

    _DebugRecord* old = debug.records;
    memcpy(table, old, debug.record_capacity * record_size(debug));
    // The new table is in place before the old one is freed, so the heap never points at a freed
    // table.
    debug.records = table;
    if (old) free_internal(heap, old);
    debug.free_record = debug.record_capacity;
    debug.record_capacity = capacity;
    mark_free(record_at(debug, debug.free_record), -more);
    return true;
  }
  return false;
}

int take_free_record(DebugState& debug) {
  int index = debug.free_record;
  const _DebugRecord& record = record_at(debug, index);
  debug.free_record = record.starts_unused_run() ? index + 1 : record.number;
  // Taking index 5 from a run marked -10 makes index 6 the start of a run marked -9. A last record
  // left alone gets -1, which reads as a plain free record with no successor.
  if (record.starts_unused_run()) mark_free(record_at(debug, index + 1), record.number + 1);
  return index;
}

// Of a name that is too long, the end says more than the start.
const char* copy_of_name(_HeapControl* heap, const char* name) {
  size_t length = strlen(name), kept = min(length, DebugFileName::kLongest);
  // A name that is 40 characters too long loses its first 40.
  name += length - kept;
  DebugFileName** link = &heap->debug.file_names;
  for (; *link; link = &(*link)->next) {
    int order = strcmp((*link)->text(), name);
    if (order == 0) return (*link)->text();
    if (order > 0) break;
  }
  auto* entry = static_cast<DebugFileName*>(allocate_internal(heap, sizeof(DebugFileName) + kept + 1));
  if (!entry) return nullptr;
  *entry = {DebugFileName::kTag, *link};
  *link = entry;
  return copy_units(entry->text(), name, kept + 1);
}

}  // namespace

bool copies_names(const _HeapControl* heap) { return heap->shared || debug_settings().copy_names; }

int stack_depth_of(const _HeapControl* heap) {
  // A negative depth means that none has been fixed for this heap yet.
  if (heap->debug.stack_depth >= 0) return min(heap->debug.stack_depth, kMostStackFrames);
  return copies_names(heap) ? 0 : debug_settings().stack_depth;
}

int _debug_new_record(_HeapControl* heap, void* block, const Caller& caller) {
  DebugState& debug = heap->debug;
  if (debug.free_record == kNoRecord && !grow_table(heap)) return kNoRecord;
  const char* file = caller.file;
  if (file && copies_names(heap)) {
    file = *file ? copy_of_name(heap, file) : nullptr;
    // An empty name is stored as null and is no failure; a name that could not be copied is. Both
    // this and the growth come before a record is taken, so giving up leaves the free list whole.
    if (!file && *caller.file) return kNoRecord;
  }

  int index = take_free_record(debug);
  _DebugRecord& record = record_at(debug, index);
  record = {int(caller.line), _DebugRecord::kNew, file, block};
  _capture_stack(debug.stack_depth, record.stack(), caller.frame);
  return index;
}

void free_record(_HeapControl* heap, int index) {
  // The freed record goes to the front of the list, so it is the next to be used and the unused
  // run stays last.
  mark_free(record_at(heap->debug, index), heap->debug.free_record);
  heap->debug.free_record = index;
}

void* allocate_internal(_HeapControl* heap, size_t size) {
  FlagScope internal(heap->internal);
  return _heap_alloc_block(heap, size);
}

void free_internal(_HeapControl* heap, void* address, bool counted) {
  FlagScope internal(heap->internal);
  _heap_free_block(heap, address, counted);
}
