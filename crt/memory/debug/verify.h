// The checks with which every debug function begins. They do not return when they find damage.
#pragma once

#include "core/lock.h"
#include "memory/debug/caller.h"
#include "memory/heap.h"

// CPP_HEAP_SKIP thins out only the automatic checks.
enum CheckKind { kExplicit, kAutomatic };

// The heap of a block that is one of a heap's.
_Heap chk_arg_ptr(const void* block, const Caller& caller);
// The caller holds the heap's lock for these two.
void heap_check(_Heap heap, const Caller& caller, CheckKind kind);
void chk_block_in_use(_Heap heap, const void* block, const Caller& caller);

void _uheap_verify(_Heap heap, const Caller& caller);
// The check of _chk_if_heap.
void check_range(const void* address, size_t length, const Caller& caller);

// A function's name and line for _InternalError.
struct LockSite {
  const char* name;
  int line;
};

// For a scope: a heap that has been verified as an argument, locked, and given a full check.
class CheckedHeap {
 public:
  CheckedHeap(_Heap heap, const Caller& caller, LockSite site, CheckKind kind = kAutomatic)
      : CheckedHeap(heap, nullptr, caller, site, kind) {}
  // The heap of a block, which must be in use.
  CheckedHeap(const void* block, const Caller& caller, LockSite site);

  operator _Heap() const { return heap_; }
  _Heap operator->() const { return heap_; }

 private:
  CheckedHeap(_Heap heap, const void* block, const Caller& caller, LockSite site, CheckKind kind);

  _Heap heap_;
  ScopedLock lock_;
};
