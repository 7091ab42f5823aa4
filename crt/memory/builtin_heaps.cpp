/*
 * Makes the library's regular and tiled heaps from host memory and takes them down again. Both
 * grow through commit_for_heap, with different steps and flags, and release memory with the same
 * function. The regular heap starts as the process-wide default; a successful _udefault that names
 * a heap ends that, and each thread's own entry decides from then on.
 */
#include "memory/builtin_heaps.h"

#include <qel/sys.h>

#include "core/lock.h"
#include "memory/heap.h"

_Heap _reg_heap, tiled_heap, process_default_heap;

void* commit_for_heap(size_t* size, int* clean, size_t step, unsigned flags) {
  size_t rounded = round_up(*size, step);
  void* memory;
  // A size near the top wraps when rounded: in 32 bits, 0xFFFFFFFF with a step of 1 << 20 becomes
  // 0, and the request fails before the host is asked.
  if (rounded < *size ||
      _SysAllocMem(&memory, rounded, HOST_MEM_COMMIT | flags, HOST_MEM_READ | HOST_MEM_WRITE))
    return nullptr;
  *size = rounded;
  *clean = 1;
  return memory;
}

namespace {

void* _runtime_heap_getmore(_Heap, size_t* size, int* clean) {
  return commit_for_heap(size, clean, 1 << 20, 0);
}
void* _theap_getmore(_Heap, size_t* size, int* clean) {
  return commit_for_heap(size, clean, kTileSize, HOST_MEM_TILE);
}

void _runtime_heap_release(_Heap, void* memory, size_t) { _SysFreeMem(memory); }
constexpr _HeapRelease* _theap_release = _runtime_heap_release;

// Host memory is aligned, so the heap's handle is also the address of its first memory.
_Heap create(int type, _HeapGetMore* get_more, _HeapRelease* release) {
  size_t size = _HEAP_MIN_SIZE;
  int clean;
  void* memory = get_more(nullptr, &size, &clean);
  return _ucreate_core(memory, size, clean, type, get_more, release);
}

void destroy(_Heap& heap) {
  heap->magic = kDeadHeapMagic;
  _SysFreeMem(heap);
  heap = nullptr;
}

}  // namespace

int _runtime_heap_init() {
  if (!_reg_heap)
    process_default_heap = _reg_heap = create(_HEAP_REGULAR, _runtime_heap_getmore, _runtime_heap_release);
  return !_reg_heap;
}

int _theap_init() {
  tiled_heap = create(_HEAP_TILED, _theap_getmore, _theap_release);
  return !tiled_heap;
}

void _runtime_heap_term() {
  if (!_reg_heap) return;
  _uheapmin(_reg_heap);
  // The lock lies in the heap's own memory, so it is closed before that memory goes.
  _SemClose(&_reg_heap->lock);
  _heapwalk_lock_term();
  destroy(_reg_heap);
}

void _theap_term() {
  if (tiled_heap) destroy(tiled_heap);
}

void* allocate_thread_record(size_t size, HostError& error) {
  _Heap heap = _reg_heap;
  error = HOST_OK;
  if (!heap) return nullptr;
  HostEnterMustComplete();
  void* record = nullptr;
  if ((error = take_slot(heap->lock, HOST_WAIT_FOREVER)) == HOST_OK) {
    record = _heap_alloc_block(heap, size);
    release_slot(heap->lock);
  }
  HostExitMustComplete();
  return record;
}

extern "C" _Heap _runtime_heap() { return _reg_heap; }

extern "C" _Heap _udefault(_Heap heap) {
  _Heap previous = default_heap();
  if (!heap) return previous;
  if (!is_heap(heap)) return nullptr;
  // Set before the process-wide default is cleared, since default_heap() turns to this entry as
  // soon as that is null.
  _CrtGetLocalData()->default_heap = heap;
  process_default_heap = nullptr;
  return previous;
}
