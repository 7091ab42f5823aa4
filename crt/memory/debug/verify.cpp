/*
 * Runs the heap checks that debug functions make before their own work, and hands any finding to
 * the error report. Each check goes through one helper, which holds the walk lock while a
 * HeapCheck runs the steps it was given. Arguments are checked before the heap's lock is taken,
 * because reaching that lock needs a sound heap; list heads, the block and the full check follow
 * under it. Explicit full checks run unconditionally, while automatic ones are counted and thinned
 * out by the settings.
 */
#include "memory/debug/verify.h"

#include "memory/builtin_heaps.h"
#include "memory/debug/records.h"
#include "memory/debug/report.h"
#include "memory/debug/settings.h"

namespace {

enum HeapLock { kUnlocked, kLocked };

template <class Steps>
void inspect(_Heap heap, HeapLock lock, const Caller& caller, Steps steps) {
  WalkLock walking("heap_verify", 1163);
  Finding found = HeapCheck(heap).run(steps);
  // The heap is passed on only when the caller holds its lock. The walk lock is still held here,
  // so it goes along too.
  if (found) _mem_error(found, lock == kLocked ? heap : nullptr, caller, walking);
}

// Whatever needs the thread's record later, under the heap's lock, could not allocate it then.
_Heap chk_arg_heap(_Heap heap, const Caller& caller) {
  _CrtGetLocalData();
  inspect(heap, kUnlocked, caller, [](HeapCheck& steps) { steps.heap_argument(); });
  return heap;
}

// One count serves all heaps and threads. With 10 skipped and an interval of 5, occasions 15, 20
// and 25 are due. An interval of 0 makes each occasion due and ignores the skip.
bool automatic_check_is_due() {
  static unsigned occasions;
  const DebugSettings& settings = debug_settings();
  if (settings.check_interval == 0) return true;
  unsigned count = __atomic_add_fetch(&occasions, 1, __ATOMIC_RELAXED);
  return count > settings.checks_skipped && (count - settings.checks_skipped) % settings.check_interval == 0;
}

void remember_check(_Heap heap, const Caller& caller) {
  DebugState& debug = heap->debug;
  if (debug.checked_record != kNoRecord) free_record(heap, debug.checked_record);
  const char* file = caller.file;
  debug.checked_record = _debug_new_record(heap, nullptr, caller);
  if (debug.checked_record != kNoRecord) {
    _DebugRecord& record = record_at(debug, debug.checked_record);
    record.state = _DebugRecord::kLastCheck;
    file = record.file;
  }
  if (!file) return;
  debug.checked_file = file;
  debug.checked_line = caller.line;
}

}  // namespace

_Heap chk_arg_ptr(const void* block, const Caller& caller) {
  _CrtGetLocalData();
  inspect(nullptr, kUnlocked, caller, [=](HeapCheck& steps) { steps.block_argument(block); });
  // The heap is found through the word before the block, so this must wait until the block has
  // passed.
  return Block(block).heap();
}

void heap_check(_Heap heap, const Caller& caller, CheckKind kind) {
  if (kind == kAutomatic && !automatic_check_is_due()) return;
  inspect(heap, kLocked, caller, [](HeapCheck& steps) {
    steps.debug_records();
    steps.tracked_blocks();
    steps.chunks();
    steps.file_names();
    steps.pools();
    steps.free_store();
    steps.free_total();
  });
  // Reached only when no damage was found, so this is the last check that the heap passed.
  remember_check(heap, caller);
}

void chk_block_in_use(_Heap heap, const void* block, const Caller& caller) {
  inspect(heap, kLocked, caller, [=](HeapCheck& steps) { steps.block_in_use(block); });
}

CheckedHeap::CheckedHeap(const void* block, const Caller& caller, LockSite site)
    : CheckedHeap(chk_arg_ptr(block, caller), block, caller, site, kAutomatic) {}

CheckedHeap::CheckedHeap(_Heap heap, const void* block, const Caller& caller, LockSite site, CheckKind kind)
    : heap_(chk_arg_heap(heap, caller)), lock_(heap->lock, site.name, site.line) {
  lock_.require(site.line);
  // This step and the block's run on each construction, even when the automatic full check is
  // skipped.
  inspect(heap, kLocked, caller, [](HeapCheck& steps) { steps.list_heads(); });
  if (block) chk_block_in_use(heap, block, caller);
  heap_check(heap, caller, kind);
}

void _uheap_verify(_Heap heap, const Caller& caller) {
  Guard guard;
  CheckedHeap checked(heap, caller, {"_uheap_verify", 1228}, kExplicit);
}

// It never waits for the lock: the write may come from a callback of this very heap.
void check_range(const void* address, size_t length, const Caller& caller) {
  if (!_reg_heap) return;
  _Heap heap = default_heap();
  auto start = reinterpret_cast<uintptr_t>(address);
  // Subtracting from low avoids the overflow that start + length could have. With low 0x1000 and
  // start 0xF00, a length of 0xFF is skipped and 0x100 goes on.
  if (heap->checking || start > heap->high || (start < heap->low && length < heap->low - start)) return;

  Guard guard;
  HostEnterMustComplete();
  if (take_slot(heap->lock, 0) == HOST_OK) {
    // While this is set, calls for this heap return above, so the check cannot enter itself.
    heap->checking = true;
    heap_check(heap, caller, kAutomatic);
    heap->checking = false;
    release_slot(heap->lock);
  }
  HostExitMustComplete();
}

extern "C" void* _chk_if_heap(void* address, size_t length, const char* file, size_t line) {
  check_range(address, length, {file, line});
  return address;
}

extern "C" void _heap_check() { _uheap_verify(own_default_heap(), {}); }
extern "C" void _theap_check() { _uheap_verify(tiled_heap, {}); }
extern "C" void _uheap_check(_Heap heap) { _uheap_verify(heap, {}); }
extern "C" void __heap_check(const char* file, size_t line) {
  _uheap_verify(own_default_heap(), {file, line});
}
extern "C" void __theap_check(const char* file, size_t line) { _uheap_verify(tiled_heap, {file, line}); }
extern "C" void __uheap_check(_Heap heap, const char* file, size_t line) {
  _uheap_verify(heap, {file, line});
}
