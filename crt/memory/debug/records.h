// The debug records of a heap: one for each debug block and one for the last full check, in a table that is
// itself an internal block. The caller holds the heap's lock.
#pragma once

#include "memory/debug/caller.h"
#include "memory/heap.h"

constexpr int kNoRecord = -1;

// The call stack follows it, to the heap's depth.
struct _DebugRecord {
  enum State : uint8_t { kNew = 'N', kDumped = 'Y', kFree = 'F', kLastCheck = 'R' };
  static constexpr int kMostRecords = 1 << 23;

  // In use: the source line. Free: the next free record, or kNoRecord; but the records at the table's end
  // that were never used are not linked, and the first of them holds minus their count.
  int number : 24;
  State state : 8;
  const char* file;
  void* block;

  bool has_block() const { return state == kNew || state == kDumped; }
  bool starts_unused_run() const { return state == kFree && number < kNoRecord; }
  size_t line() const { return number & 0xFFFFFF; }
  void** stack() const { return at<void*>(this, sizeof *this); }
};
static_assert(sizeof(_DebugRecord) == 12);

// The heap's copy of a source file's name. The list ascends.
struct DebugFileName {
  static constexpr unsigned kTag = 0xBEEFDDDD;
  static constexpr size_t kLongest = _MAX_PATH;

  unsigned tag;
  DebugFileName* next;

  char* text() const { return at<char>(this, sizeof *this); }
};

inline size_t record_size(const DebugState& debug) {
  return sizeof(_DebugRecord) + debug.stack_depth * sizeof(void*);
}

inline _DebugRecord& record_at(const DebugState& debug, int index) {
  return *at<_DebugRecord>(debug.records, index * record_size(debug));
}

// The records below this index have been written. Those from it on are never read.
inline bool was_used(const DebugState& debug, int index) {
  return index < debug.record_capacity && !record_at(debug, index).starts_unused_run();
}

// A pointer into the caller's module is of no use to another process, nor once the module is gone.
bool copies_names(const _HeapControl* heap);
// The depth that the heap's records have, or will have.
int stack_depth_of(const _HeapControl* heap);

// Gives kNoRecord when there is no memory.
int _debug_new_record(_HeapControl* heap, void* block, const Caller& caller);
void free_record(_HeapControl* heap, int index);

// Blocks that the heap neither tracks nor counts.
void* allocate_internal(_HeapControl* heap, size_t size);
void free_internal(_HeapControl* heap, void* address, bool counted = true);
