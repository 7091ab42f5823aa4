// The debug forms of the allocation functions, and the switch that puts them behind the plain names.
#include <qel/compiler.h>

#include "core/guard.h"
#include "format/strings.h"
#include "memory/builtin_heaps.h"
#include "memory/debug/debugger.h"
#include "memory/debug/records.h"
#include "memory/debug/verify.h"

namespace {

// Fresh memory reads 0xAA until the program writes to it, and memory given back with kOverwritten
// reads 0xFB, so a dump or a stray value tells the two apart.
constexpr uint8_t kFreshByte = 0xAA, kFreedByte = 0xFB;

// The prefix holds the index of the record and the record holds the address of the data, so that a
// heap check can test each against the other. Gives null for a size of 0, for one that would wrap
// when kDebugOverhead is added, and when there is no memory for the block or for its record. The
// caller holds the heap.
void* new_block(_Heap heap, size_t size, uint8_t fill, const Caller& caller) {
  if (size == 0 || size > SIZE_MAX - kDebugOverhead) return nullptr;
  auto* prefix = static_cast<DebugPrefix*>(allocate_internal(heap, size + kDebugOverhead));
  if (!prefix) return nullptr;
  void* data = prefix + 1;
  *prefix = {_debug_new_record(heap, data, caller), 0};
  // Without a record the block could not be checked or dumped, so it goes back the way it came,
  // before the count of allocations has moved.
  if (prefix->record == kNoRecord) {
    free_internal(heap, prefix);
    return nullptr;
  }
  fill_bytes(data, fill, size);
  // A tiled heap may have handed over a whole chunk, and then the block's size is that of the chunk.
  *at<unsigned>(data, size) = *at<unsigned>(data, Block(data).usable_size()) = kDebugGuard;
  ++heap->allocations;
  return data;
}

enum Freed { kLeftAsItIs, kOverwritten };

// `counted` tells how the heap's lock is held, as for _heap_free_block.
void release_debug_block(_Heap heap, void* data, Freed freed, bool counted = true) {
  // The record's index lives in the prefix, so it must be read before the fill below wipes it.
  DebugPrefix* prefix = static_cast<DebugPrefix*>(data) - 1;
  free_record(heap, prefix->record);
  // The fill begins at the prefix and runs for the size in the header, so it covers the prefix,
  // the data and the guard but leaves the header itself for free_internal.
  if (freed == kOverwritten) fill_bytes(prefix, kFreedByte, Block(data).header()->size);
  ++heap->frees;
  free_internal(heap, prefix, counted);
}

// `tracked` is what becomes of a plain general block.
void release(_Heap heap, void* address, Freed tracked) {
  Block block(address);
  // `tracked` matters only in the last case: a pool slot goes back without a fill here, and a
  // debug block is overwritten whatever `tracked` says.
  if (block.page()) return pool_free(block.page(), address);
  if (block.is_debug()) return release_debug_block(heap, address, kOverwritten);
  if (tracked == kOverwritten) fill_bytes(address, kFreedByte, block.usable_size());
  _heap_free_block(heap, address);
}

void* allocate(_Heap heap, size_t size, const Caller& caller) {
  Guard guard;
  // The CheckedHeap is a temporary, which lives until the whole expression is done, so it outlasts
  // the work of new_block.
  return new_block(CheckedHeap(heap, caller, {"_debug_umalloc", 1457}), size, kFreshByte, caller);
}

void* allocate_zeroed(_Heap heap, size_t count, size_t size, const Caller& caller) {
  size_t total;
  // A product that wraps ends here, and so does a single zero factor: a count of 0 and a size of 8
  // give a total of 0, which is less than 8. When both are 0 the test lets them through and
  // new_block refuses the size.
  if (__builtin_mul_overflow(count, size, &total) || total < max(count, size)) return nullptr;
  Guard guard;
  return new_block(CheckedHeap(heap, caller, {"_debug_ucalloc", 1485}), total, 0, caller);
}

// The block always moves, so that a stale pointer to it shows.
void* resize(void* address, size_t size, const Caller& caller) {
  if (!address) return nullptr;
  Guard guard;
  // This one has a name because the copy and the release must fall within the same hold on the
  // heap as the new allocation.
  CheckedHeap heap(address, caller, {"_debug_urealloc", 1562});
  void* moved = new_block(heap, size, kFreshByte, caller);
  // Growing a block of 16 usable bytes to 40 copies 16 and leaves the other 24 at 0xAA; shrinking
  // it to 10 copies 10.
  if (moved) _pfmemcpy(moved, address, min(Block(address).usable_size(), size));
  // A size of 0 gives null and still frees the old block. Null for any other size means that the
  // allocation failed, and the old block stays valid.
  if (moved || size == 0) release(heap, address, kLeftAsItIs);
  return moved;
}

void deallocate(void* address, const Caller& caller) {
  if (!address) return;
  Guard guard;
  // A visitor or get-more function of this heap holds it, and what it holds is left alone, as free does.
  if (HeldHeapExit::held_here(chk_arg_ptr(address, caller))) return;
  release(CheckedHeap(address, caller, {"_debug_ufree", 1678}), address, kOverwritten);
}

int minimise(_Heap heap, const Caller& caller) {
  Guard guard;
  return _uheapmin_core(CheckedHeap(heap, caller, {"_debug_uheapmin", 1506}));
}

void* _dbg_umalloc(_Heap heap, size_t size) { return allocate(heap, size, {}); }
void* _dbg_ucalloc(_Heap heap, size_t count, size_t size) { return allocate_zeroed(heap, count, size, {}); }
void* _dbg_urealloc(void* block, size_t size) { return resize(block, size, {}); }
void _dbg_ufree(void* block) { deallocate(block, {}); }
int _dbg_uheapmin(_Heap heap) { return minimise(heap, {}); }

void* _dbg_chk_mem(void* address, size_t length) {
  check_range(address, length == kWholeString ? strlen(static_cast<char*>(address)) : length, {});
  return address;
}

}  // namespace

// The block must be proved to be in use first, because release_debug_block relies on the index in
// its prefix. Unlike deallocate, this leaves the data as it was.
void free_debug_block(_HeapControl* heap, void* address, bool counted) {
  Caller caller;
  chk_block_in_use(heap, address, caller);
  heap_check(heap, caller, kAutomatic);
  release_debug_block(heap, address, kLeftAsItIs, counted);
}

// Any nonzero `on` is stored as 1. The pointer for memory checks has no plain counterpart, so it
// becomes null when the debug functions are taken out.
int _set_heap_debug(int on) {
  _umalloc_ptr = on ? _dbg_umalloc : _umalloc;
  _ucalloc_ptr = on ? _dbg_ucalloc : _ucalloc;
  _urealloc_ptr = on ? _dbg_urealloc : _urealloc;
  _ufree_ptr = on ? _dbg_ufree : _ufree;
  _uheapmin_ptr = on ? _dbg_uheapmin : _uheapmin;
  _debug_mem_ptr = on ? _dbg_chk_mem : nullptr;
  int previous = _heapdbg;
  _heapdbg = on != 0;
  return previous;
}

// ---- A given heap or block ----

extern "C" void* _debug_umalloc(_Heap heap, size_t size, const char* file, size_t line) {
  return allocate(heap, size, {file, line});
}
extern "C" void* _debug_ucalloc(_Heap heap, size_t count, size_t size, const char* file, size_t line) {
  return allocate_zeroed(heap, count, size, {file, line});
}
extern "C" void* _debug_urealloc(void* block, size_t size, const char* file, size_t line) {
  return resize(block, size, {file, line});
}
extern "C" void _debug_ufree(void* block, const char* file, size_t line) { deallocate(block, {file, line}); }
extern "C" int _debug_uheapmin(_Heap heap, const char* file, size_t line) {
  return minimise(heap, {file, line});
}

// ---- The thread's default heap ----

extern "C" void* _debug_malloc(size_t size, const char* file, size_t line) {
  return allocate(own_default_heap(), size, {file, line});
}
extern "C" void* _debug_calloc(size_t count, size_t size, const char* file, size_t line) {
  return allocate_zeroed(own_default_heap(), count, size, {file, line});
}
extern "C" void* _debug_realloc(void* block, size_t size, const char* file, size_t line) {
  // A null block belongs to no heap, and resize would just return null for it, so the heap is
  // chosen here. A block that exists stays in its own heap, even if that is not the thread's
  // default.
  return block ? resize(block, size, {file, line}) : allocate(own_default_heap(), size, {file, line});
}
extern "C" void _debug_free(void* block, const char* file, size_t line) { deallocate(block, {file, line}); }
extern "C" int _debug_heapmin(const char* file, size_t line) {
  return minimise(own_default_heap(), {file, line});
}

extern "C" char* _debug_strdup(const char* text, const char* file, size_t line) {
  // The terminator is counted, so "abc" takes 4 bytes and even an empty text asks for 1, never the
  // 0 that new_block refuses.
  size_t size = strlen(text) + 1;
  auto* copy = static_cast<char*>(allocate(own_default_heap(), size, {file, line}));
  return copy ? copy_units(copy, text, size) : fail(ERT_NOMEM, nullptr);
}

// ---- The tiled heap ----

extern "C" void* _debug_tmalloc(size_t size, const char* file, size_t line) {
  return allocate(tiled_heap, size, {file, line});
}
extern "C" void* _debug_tcalloc(size_t count, size_t size, const char* file, size_t line) {
  return allocate_zeroed(tiled_heap, count, size, {file, line});
}
extern "C" void* _debug_trealloc(void* block, size_t size, const char* file, size_t line) {
  return block ? resize(block, size, {file, line}) : allocate(tiled_heap, size, {file, line});
}
// The heap is found from the block, so this does the same work as _debug_free and _debug_ufree.
extern "C" void _debug_tfree(void* block, const char* file, size_t line) { deallocate(block, {file, line}); }
extern "C" int _debug_theapmin(const char* file, size_t line) { return minimise(tiled_heap, {file, line}); }
