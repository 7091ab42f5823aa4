/* Heaps: the default one, the tiled one for 16-bit code, and those that a program makes. */
#ifndef _QEL_MALLOC_H
#define _QEL_MALLOC_H

#include <stdlib.h>

#define _HEAP_MIN_SIZE 256

/* The type of a heap: regular or tiled, and perhaps shared between processes. */
#define _HEAP_TILED 0x01
#define _HEAP_SHARED 0x02
#define _HEAP_REGULAR 0x04

/* Flags of _upool. Without a granularity it is 8. */
#define _POOL_KEEP_EMPTY 0x01
#define _POOL_GRANULARITY_4 0x04
#define _POOL_GRANULARITY_16 0x10

/* Results of a walk or a check. */
#define _HEAPOK 0
#define _HEAPEMPTY 1
#define _HEAPBADNODE 2
#define _HEAPBADBEGIN 3

#define _FREEENTRY 4
#define _USEDENTRY 5

#define _HEAP_NO_FILL 0x7FFFFFFF

_QEL_BEGIN

typedef struct _HeapControl* _Heap;

/* Called with the heap's lock held. The first may enlarge *size, and sets *clean for memory that is all zero.
 */
typedef void* _HeapGetMore(_Heap __heap, size_t* __size, int* __clean);
typedef void _HeapRelease(_Heap __heap, void* __memory, size_t __size);
/* A result other than 0 ends the walk. */
typedef int _HeapVisitor(const void* __address, size_t __size, int __entry, int __status, const char* __file,
                         size_t __line);

typedef struct _HeapStats {
  size_t added, used, tiled, shared, largest_free, allocations, frees;
  size_t pool_min, pool_max, pool_page_bytes, pool_allocations, pool_frees, pool_granularity, pool_used;
  size_t reserved[2];
} _HeapStats;

/* ---- Any block ---- */

size_t _msize(void* __block);
_Heap _mheap(void* __block);
void* _urealloc(void* __block, size_t __size);
void _ufree(void* __block);

/* ---- The calling thread's default heap ---- */

extern _Heap _reg_heap;
_Heap _runtime_heap(void);
/* Gives the previous default. A null heap only asks. */
_Heap _udefault(_Heap __heap);
int _heapmin(void);
int _heapchk(void);
int _heapset(unsigned __fill);
int _heap_walk(_HeapVisitor* __visit);

/* ---- The tiled heap ---- */

void* _tmalloc(size_t __size);
void* _tcalloc(size_t __count, size_t __size);
void* _trealloc(void* __block, size_t __size);
void _tfree(void* __block);
int _theapmin(void);

/* ---- A given heap ---- */

_Heap _ucreate(void* __memory, size_t __size, int __clean, int __type, _HeapGetMore* __get_more,
               _HeapRelease* __release);
_Heap _uaddmem(_Heap __heap, void* __memory, size_t __size, int __clean);
int _uopen(_Heap __heap);
int _uclose(_Heap __heap);
int _udestroy(_Heap __heap, int __force);
void* _umalloc(_Heap __heap, size_t __size);
void* _ucalloc(_Heap __heap, size_t __count, size_t __size);
int _uheapmin(_Heap __heap);
int _ustats(_Heap __heap, _HeapStats* __stats);
int _upool(_Heap __heap, size_t __min, size_t __max, size_t __slots_per_page, unsigned __flags);
/* Takes no lock. */
int _uflush(_Heap __heap, size_t __size);
int _uheapchk(_Heap __heap);
int _uheapset(_Heap __heap, unsigned __fill);
int _uheap_walk(_Heap __heap, _HeapVisitor* __visit);

/* ---- Debug memory. Each call checks the heap; damage ends in a report and abort. ---- */

int _debug_heapmin(const char* __file, size_t __line);

void* _debug_tmalloc(size_t __size, const char* __file, size_t __line);
void* _debug_tcalloc(size_t __count, size_t __size, const char* __file, size_t __line);
void* _debug_trealloc(void* __block, size_t __size, const char* __file, size_t __line);
void _debug_tfree(void* __block, const char* __file, size_t __line);
int _debug_theapmin(const char* __file, size_t __line);

void* _debug_umalloc(_Heap __heap, size_t __size, const char* __file, size_t __line);
void* _debug_ucalloc(_Heap __heap, size_t __count, size_t __size, const char* __file, size_t __line);
void* _debug_urealloc(void* __block, size_t __size, const char* __file, size_t __line);
void _debug_ufree(void* __block, const char* __file, size_t __line);
int _debug_uheapmin(_Heap __heap, const char* __file, size_t __line);

void _heap_check(void);
void _theap_check(void);
void _uheap_check(_Heap __heap);
void __heap_check(const char* __file, size_t __line);
void __theap_check(const char* __file, size_t __line);
void __uheap_check(_Heap __heap, const char* __file, size_t __line);
/* Checks the default heap if the range touches it. Gives `address`. */
void* _chk_if_heap(void* __address, size_t __length, const char* __file, size_t __line);

/* These list the debug blocks with their first `bytes` bytes (negative: all). A delta leaves out the blocks
 * that an earlier dump has shown. */
void _dump_allocated(int __bytes);
void _dump_allocated_delta(int __bytes);
void _tdump_allocated(int __bytes);
void _tdump_allocated_delta(int __bytes);
void _udump_allocated(_Heap __heap, int __bytes);
void _udump_allocated_delta(_Heap __heap, int __bytes);
void __dump_allocated(int __bytes, const char* __file, size_t __line);
void __dump_allocated_delta(int __bytes, const char* __file, size_t __line);
void __tdump_allocated(int __bytes, const char* __file, size_t __line);
void __tdump_allocated_delta(int __bytes, const char* __file, size_t __line);
void __udump_allocated(_Heap __heap, int __bytes, const char* __file, size_t __line);
void __udump_allocated_delta(_Heap __heap, int __bytes, const char* __file, size_t __line);

extern int _fullDump;

#ifdef QEL_DEBUG_MEMORY
#define _heapmin() _debug_heapmin(__FILE__, __LINE__)
#define _tmalloc(size) _debug_tmalloc(size, __FILE__, __LINE__)
#define _tcalloc(count, size) _debug_tcalloc(count, size, __FILE__, __LINE__)
#define _trealloc(block, size) _debug_trealloc(block, size, __FILE__, __LINE__)
#define _tfree(block) _debug_tfree(block, __FILE__, __LINE__)
#define _theapmin() _debug_theapmin(__FILE__, __LINE__)
#define _umalloc(heap, size) _debug_umalloc(heap, size, __FILE__, __LINE__)
#define _ucalloc(heap, count, size) _debug_ucalloc(heap, count, size, __FILE__, __LINE__)
#define _urealloc(block, size) _debug_urealloc(block, size, __FILE__, __LINE__)
#define _ufree(block) _debug_ufree(block, __FILE__, __LINE__)
#define _uheapmin(heap) _debug_uheapmin(heap, __FILE__, __LINE__)
#define _heap_check() __heap_check(__FILE__, __LINE__)
#define _theap_check() __theap_check(__FILE__, __LINE__)
#define _uheap_check(heap) __uheap_check(heap, __FILE__, __LINE__)
#define _dump_allocated(bytes) __dump_allocated(bytes, __FILE__, __LINE__)
#define _dump_allocated_delta(bytes) __dump_allocated_delta(bytes, __FILE__, __LINE__)
#define _tdump_allocated(bytes) __tdump_allocated(bytes, __FILE__, __LINE__)
#define _tdump_allocated_delta(bytes) __tdump_allocated_delta(bytes, __FILE__, __LINE__)
#define _udump_allocated(heap, bytes) __udump_allocated(heap, bytes, __FILE__, __LINE__)
#define _udump_allocated_delta(heap, bytes) __udump_allocated_delta(heap, bytes, __FILE__, __LINE__)
#endif

/* ---- What the standard functions call ---- */

extern void* (*_umalloc_ptr)(_Heap, size_t);
extern void* (*_ucalloc_ptr)(_Heap, size_t, size_t);
extern void* (*_urealloc_ptr)(void*, size_t);
extern void (*_ufree_ptr)(void*);
extern int (*_uheapmin_ptr)(_Heap);
/* When set, string functions call it on what they wrote. A length of -1 stands for the string's own. */
extern void* (*_debug_mem_ptr)(void*, size_t);
extern int _heapdbg;

_QEL_END

#endif
