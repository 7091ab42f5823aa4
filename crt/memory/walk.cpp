// Walking, filling and checking a heap on the program's behalf.
#include "core/lock.h"
#include "memory/builtin_heaps.h"
#include "memory/check.h"

_CrtSem heap_walk_lock;

namespace {

bool walk_lock_exists;

// How a walk tells its visitor of damage.
struct Verdict {
  int status, entry;
  size_t size;
};

Verdict verdict_for(Damage damage) {
  switch (damage) {
    case Damage::kNotAHeap: return {_HEAPBADBEGIN, 0, 0};
    case Damage::kEmpty: return {_HEAPEMPTY, 0, 0};
    case Damage::kFreeNode:
    case Damage::kFreeOrder: return {_HEAPBADNODE, _FREEENTRY, kBlockUnit};
    default: return {_HEAPBADNODE, _USEDENTRY, 0};
  }
}

int conclude(const HeapCheck& check, _HeapVisitor* visitor) {
  if (check.damage == Damage::kNone) return _HEAPOK;
  auto [status, entry, size] = verdict_for(check.damage);
  if (visitor) visitor(check.damage_address, size, entry, status, nullptr, 0);
  return status;
}

int traverse(_Heap heap, unsigned fill, _HeapVisitor* visitor) {
  if (!heap) return _HEAPBADBEGIN;
  HeapCheck check(heap, fill, visitor);
  // What is not a heap has no lock to take.
  check.run([](HeapCheck& steps) { steps.control_block(); });
  if (check.damage == Damage::kNotAHeap) return conclude(check, visitor);

  ScopedLock lock(heap->lock, "traverse", 188);
  lock.require(134);
  ScopedLock walking(heap_walk_lock, "traverse", 189);
  walking.require(135);
  check.damage = Damage::kNone;
  check.run([](HeapCheck& steps) {
    steps.control_block();
    steps.tracked_blocks();
    steps.pools();
    steps.free_store();
  });
  return conclude(check, visitor);
}

}  // namespace

// The first call is made by start-up, when there is only one thread.
void _heapwalk_lock_init() {
  if (!walk_lock_exists) walk_lock_exists = _SemCreate(&heap_walk_lock, 1) == _SEM_OK;
}

void _heapwalk_lock_term() {
  if (walk_lock_exists) _SemClose(&heap_walk_lock);
  walk_lock_exists = false;
}

extern "C" int _uheap_walk(_Heap heap, _HeapVisitor* visitor) {
  return traverse(heap, _HEAP_NO_FILL, visitor);
}
extern "C" int _uheapset(_Heap heap, unsigned fill) { return traverse(heap, fill, nullptr); }
extern "C" int _uheapchk(_Heap heap) { return traverse(heap, _HEAP_NO_FILL, nullptr); }
extern "C" int _heap_walk(_HeapVisitor* visitor) { return _uheap_walk(default_heap(), visitor); }
extern "C" int _heapset(unsigned fill) { return _uheapset(default_heap(), fill); }
extern "C" int _heapchk() { return _uheapchk(default_heap()); }
