// The standard allocation functions and their tiled forms.
#include <malloc.h>

#include "core/guard.h"
#include "memory/block.h"
#include "memory/builtin_heaps.h"

// The untiled functions below go by these pointers, so replacing one redirects its function. The
// tiled forms call the _u functions directly and are unaffected.
void* (*_umalloc_ptr)(_Heap, size_t) = _umalloc;
void* (*_ucalloc_ptr)(_Heap, size_t, size_t) = _ucalloc;
void* (*_urealloc_ptr)(void*, size_t) = _urealloc;
void (*_ufree_ptr)(void*) = _ufree;
int (*_uheapmin_ptr)(_Heap) = _uheapmin;
void* (*_debug_mem_ptr)(void*, size_t);
int _heapdbg;

// While the plain functions are installed, malloc and free run them inline rather than through the pointers.
extern "C" void* malloc(size_t size) {
  Guard guard;
  _Heap heap = default_heap();
  if (_umalloc_ptr != _umalloc) [[unlikely]]
    return _umalloc_ptr(heap, size);
  return heap_allocate<GuardedLock>(heap, size);
}

// Both factors are passed on unmultiplied, so a product too large for size_t is left to the
// installed function.
extern "C" void* calloc(size_t count, size_t size) {
  Guard guard;
  return _ucalloc_ptr(default_heap(), count, size);
}

// A null block makes this an allocation from the default heap. Otherwise no heap is passed, since
// the block's own header or pool page names it.
extern "C" void* realloc(void* block, size_t size) {
  Guard guard;
  return block ? _urealloc_ptr(block, size) : _umalloc_ptr(default_heap(), size);
}

extern "C" void free(void* block) {
  Guard guard;
  if (_ufree_ptr != _ufree) [[unlikely]]
    return _ufree_ptr(block);
  heap_free<GuardedLock>(block);
}

extern "C" int _heapmin() {
  Guard guard;
  return _uheapmin_ptr(default_heap());
}

extern "C" void* _tmalloc(size_t size) {
  Guard guard;
  return _umalloc(tiled_heap, size);
}

extern "C" void* _tcalloc(size_t count, size_t size) {
  Guard guard;
  return _ucalloc(tiled_heap, count, size);
}

// The tiled heap is named only for a null block; an existing one is handed over by its address
// alone.
extern "C" void* _trealloc(void* block, size_t size) {
  Guard guard;
  return block ? _urealloc(block, size) : _umalloc(tiled_heap, size);
}

extern "C" void _tfree(void* block) {
  Guard guard;
  _ufree(block);
}

extern "C" int _theapmin() {
  Guard guard;
  return _uheapmin(tiled_heap);
}
