// Walking, filling and checking a heap on the program's behalf.
#include <qel/cxx.h>

#include "core/lock.h"
#include "memory/builtin_heaps.h"
#include "memory/check.h"
#include "memory/debug/records.h"

_CrtSem heap_walk_lock;

namespace {

bool walk_lock_exists;
const HostThreadInfo* walking_thread;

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
    case Damage::kRecordAddress:
    case Damage::kRecordState: return {_HEAPBADNODE, _USEDENTRY, sizeof(_DebugRecord)};
    default: return {_HEAPBADNODE, _USEDENTRY, 0};
  }
}

int conclude(const Finding& found, _HeapVisitor* visitor) {
  if (!found) return _HEAPOK;
  auto [status, entry, size] = verdict_for(found.kind);
  const _DebugRecord* record = found.record;
  if (visitor)
    visitor(found.address, size, entry, status, record ? record->file : nullptr, record ? record->line() : 0);
  return status;
}

int traverse(_Heap heap, unsigned fill, _HeapVisitor* visitor) {
  if (!heap) return _HEAPBADBEGIN;
  HeapCheck check(heap, fill, visitor);
  // What is not a heap has no lock to take.
  Finding first = check.run([](HeapCheck& steps) { steps.control_block(); });
  if (first.kind == Damage::kNotAHeap) return conclude(first, visitor);

  // The thread's record comes from the run-time heap, which the walk may hold while the visitor runs; made
  // there, the visitor's first use of errno, or of a C++ exception, would wait for ever. So would the C++
  // library's area of the thread, which a try block of the visitor's needs: a visit of that heap makes it,
  // once a check has found the heap sound, for the damage that the walk is to report would fault there.
  _CrtLocalData* local = _CrtGetLocalData();
  if (visitor && heap == _reg_heap && !local->cppstore && _uheapchk(heap) == _HEAPOK) {
    int error = local->error;
    local->cppstore = _ucalloc(_reg_heap, 1, sizeof(__ThreadArea));
    local->error = error;
  }
  ScopedLock lock(heap->lock, "traverse", 188);
  lock.require(134);
  WalkLock walking("traverse", 135);
  HeldHeapExit exit(heap, lock.counted, &walking);
  Finding found = check.run([](HeapCheck& steps) {
    steps.control_block();
    steps.debug_records();
    steps.tracked_blocks();
    steps.pools();
    steps.free_store();
  });
  return conclude(found, visitor);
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

WalkLock::WalkLock(const char* name, int line) : owns_(walking_thread != &HostThread) {
  if (!owns_) return;
  HostEnterMustComplete();
  if (take_slot(heap_walk_lock, HOST_WAIT_FOREVER)) _InternalError(name, line);
  walking_thread = &HostThread;
}

void WalkLock::release() {
  if (!owns_) return;
  owns_ = false;
  walking_thread = nullptr;
  release_slot(heap_walk_lock);
  HostExitMustComplete();
}

extern "C" int _uheap_walk(_Heap heap, _HeapVisitor* visitor) {
  return traverse(heap, _HEAP_NO_FILL, visitor);
}
extern "C" int _uheapset(_Heap heap, unsigned fill) { return traverse(heap, fill, nullptr); }
extern "C" int _uheapchk(_Heap heap) { return traverse(heap, _HEAP_NO_FILL, nullptr); }
extern "C" int _heap_walk(_HeapVisitor* visitor) { return _uheap_walk(default_heap(), visitor); }
extern "C" int _heapset(unsigned fill) { return _uheapset(default_heap(), fill); }
extern "C" int _heapchk() { return _uheapchk(default_heap()); }
