// The engine of heap walks and checks. It trusts nothing that it reads from a heap: every pointer is tested
// before it is followed, and an access violation counts as the kind of damage that was being looked for.
#pragma once

#include <setjmp.h>

#include "core/guard.h"
#include "memory/heap.h"

enum class Damage {
  kNone = 0,
  kFreeNode = 12,
  kFreeOrder = 13,
  kNotAHeap = 11,
  kEmpty = 22,
  kTrackedBlock = 23,
  kPool = 24,
  kPoolTotal = 25,
};

// One pass over a heap whose lock, and the heap-walk lock, the caller holds.
class HeapCheck : public HandlerFrame {
 public:
  HeapCheck(_HeapControl* heap, unsigned fill, _HeapVisitor* visitor)
      : HandlerFrame(on_fault), heap_(heap), fill_(fill), visitor_(visitor) {}

  // Runs `steps(*this)` until they end, find damage, or the visitor has had enough.
  template <class Steps>
  void run(Steps steps) {
    if (!setjmp(stop_)) steps(*this);
    expect(Damage::kNone, nullptr);
  }

  void control_block();
  void tracked_blocks();
  void pools();
  void free_store();

  Damage damage = Damage::kNone;
  const void* damage_address = nullptr;
  size_t free_bytes = 0;

 private:
  static HostExceptionHandler on_fault;

  // Names the damage that a failed require(), or a fault, stands for from now on.
  void expect(Damage kind, const void* address);
  void require(bool condition);
  bool in_heap(const void* block, size_t size) const;
  void visit(const void* address, size_t size, int entry);
  void fill(void* start, void* end) const;

  size_t pool_pages(_HeapPool* page, size_t bucket, bool full);
  void pool_slots(_HeapPool* page, size_t slot_size);
  void free_node(TreeLink link);

  _HeapControl* heap_;
  unsigned fill_;
  _HeapVisitor* visitor_;
  Damage pending_ = Damage::kNone;
  const void* pending_address_ = nullptr;
  jmp_buf stop_;
};
