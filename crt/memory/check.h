// The engine of heap walks and checks. It trusts nothing that it reads from a heap: every pointer is tested
// before it is followed, and an access violation counts as the kind of damage that was being looked for.
#pragma once

#include <setjmp.h>

#include "core/guard.h"
#include "memory/heap.h"

enum class Damage {
  kNone = 0,
  kNotABlock = 1,
  kGuardWord = 2,
  kRecordAddress = 5,
  kRecordState = 7,
  kDestroyedHeap = 8,
  kFreeTotal = 9,
  kControlBlock = 10,
  kNotAHeap = 11,
  kFreeNode = 12,
  kFreeOrder = 13,
  kNoHeapForBlock = 14,
  kDebugHeapWord = 15,
  kDebugSize = 16,
  kDebugIndex = 17,
  kDebugZeroWord = 18,
  kChunkTotal = 19,
  kChunk = 20,
  kFileName = 21,
  kEmpty = 22,
  kTrackedBlock = 23,
  kPool = 24,
  kPoolTotal = 25,
};

struct Finding {
  Damage kind;
  const void* address;         // of the block or record
  const void* detail;          // the word that is wrong, or where it points
  const _DebugRecord* record;  // of a damaged debug block

  explicit operator bool() const { return kind != Damage::kNone; }
};

// One pass over a heap. The caller holds the heap-walk lock and, unless a step says otherwise, the heap's.
class HeapCheck : public HandlerFrame {
 public:
  explicit HeapCheck(_HeapControl* heap, unsigned fill = _HEAP_NO_FILL, _HeapVisitor* visitor = nullptr)
      : HandlerFrame(on_fault), heap_(heap), fill_(fill), visitor_(visitor) {}

  // Runs `steps(*this)` until they end, find damage, or the visitor has had enough.
  template <class Steps>
  Finding run(Steps steps) {
    found_ = {};
    if (!setjmp(stop_)) steps(*this);
    expect({});
    return found_;
  }

  void control_block();  // needs no lock
  void tracked_blocks();
  void chunks();
  void pools();
  void free_store();
  void free_total();  // after free_store

  // The debug layer's own data, in debug/check_steps.cpp.
  void debug_records();
  void file_names();

  // The arguments of a debug function, likewise. The first two find out whether there is a lock to take.
  void heap_argument();
  void block_argument(const void* address);  // needs no heap
  void list_heads();
  void block_in_use(const void* address);

 private:
  static HostExceptionHandler on_fault;

  // Names the damage that a failed require(), or a fault, stands for from now on.
  void expect(const Finding& finding);
  void expect(Damage kind, const void* address) { expect({kind, address, address}); }
  void require(bool condition) {
    if (!condition) stop();
  }
  [[noreturn]] void stop();

  bool in_heap(const void* block, size_t size) const;
  void visit(const void* address, size_t size, int entry, const char* file = nullptr, size_t line = 0);
  void fill(void* start, void* end) const;

  size_t pool_pages(_HeapPool* page, size_t bucket, bool full);
  void pool_slots(_HeapPool* page, size_t slot_size);
  void free_node(TreeLink link);
  void record_table();
  void debug_block(const _DebugRecord& record, int index);

  _HeapControl* heap_;
  unsigned fill_;
  _HeapVisitor* visitor_;
  size_t free_bytes_ = 0;
  Finding pending_ = {}, found_;
  jmp_buf stop_;
};
