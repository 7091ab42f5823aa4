/* The allocation family, user heaps, pools and the heap walk. */
#include <malloc.h>
#include <process.h>
#include <qel/sys.h>
#include <setjmp.h>
#include <stdint.h>
#include <string.h>

#include "check.h"

static _HeapStats stats(_Heap heap) {
  _HeapStats result;
  CHECK_EQ(_ustats(heap, &result), 0);
  return result;
}

static _Heap new_heap(size_t size, int type) {
  return _ucreate(before_protected_page(size), size, 1, type, NULL, NULL);
}

/* Misaligned areas, which must come back exactly as they were given. */
static int areas_out;

static void* get_more(_Heap heap, size_t* size, int* clean) {
  (void)heap, (void)clean;
  *size += 1000 + 19;
  char* area = (char*)malloc(*size + 5) + 5;
  ++areas_out;
  return memset(area, 'C', *size);
}

static void release(_Heap heap, void* area, size_t size) {
  (void)heap;
  CHECK_EQ(_msize((char*)area - 5), size + 5);
  free((char*)area - 5);
  --areas_out;
}

TEST(sizes_of_zero_and_sizes_that_wrap_give_null) {
  static const size_t products[][2] = {
      {0, 8}, {8, 0}, {0x10000, 0x10001}, {0x10001, 0x10001}, {3, 0x60000000}};
  for (size_t i = 0; i < COUNT_OF(products); ++i) CHECK(!calloc(products[i][0], products[i][1]));
  CHECK(!malloc(0));
  char* block = strcpy(malloc(8), "intact");
  errno = 0;
  for (size_t size = SIZE_MAX; size > SIZE_MAX - 0x110000; size -= SIZE_MAX - size < 100 ? 1 : 0x3FFF)
    CHECK(!malloc(size) && !_tmalloc(size) && !realloc(block, size));
  CHECK_EQ(errno, 0);
  CHECK_STR(block, "intact");
  CHECK(!realloc(block, 0));
  CHECK_EQ(_heapchk(), _HEAPOK);
}

TEST(the_run_time_heap_grows_by_mebibytes_and_gives_them_back) {
  size_t before = stats(_runtime_heap()).added;
  void* large = malloc(3 << 20);
  CHECK_EQ(stats(_reg_heap).added - before, (4 << 20) - 16);
  free(large);
  CHECK_EQ(_heapmin(), 0);
  CHECK_EQ(stats(_reg_heap).added, before);
  unsigned size = 1, state, access;
  CHECK_EQ(_SysQueryMem(large, &size, &state, &access), HOST_ERROR_BAD_ADDRESS);
}

TEST(creation_checks_its_block) {
  char* memory = before_protected_page(512);
  CHECK(!_ucreate(memory, 255, 0, _HEAP_REGULAR, NULL, NULL));
  CHECK(!_ucreate(memory + 255, 257 - 1, 0, _HEAP_REGULAR, NULL, NULL));
  CHECK(!_ucreate(memory, 512, 0, _HEAP_REGULAR | _HEAP_TILED, NULL, NULL));
  _Heap heap = _ucreate(memory, 256, 0, _HEAP_REGULAR, NULL, NULL);
  CHECK_EQ(_uheapchk(heap), _HEAPEMPTY);
  CHECK(!_umalloc(heap, 1) && !_uaddmem(heap, memory + 256, 47, 0));
  CHECK(_uaddmem(heap, memory + 256, 48, 0) == heap);
  CHECK(_mheap(_umalloc(heap, 16)) == heap);
}

TEST(chunks_come_and_go_through_the_callbacks) {
  _Heap heap = _ucreate(before_protected_page(512), 512, 0, _HEAP_REGULAR, get_more, release);
  char *first = _umalloc(heap, 100), *kept = _ucalloc(heap, 1, 2000), *freed = _umalloc(heap, 3000);
  CHECK_EQ(areas_out, 2);
  CHECK(!memchr(kept, 'C', 2000));
  _ufree(freed);
  CHECK_EQ(_uheapmin(heap), 0);
  CHECK_EQ(areas_out, 1);
  CHECK_EQ(_udestroy(heap, 0), -1);
  CHECK_EQ(_uheapchk(heap), _HEAPOK);
  CHECK_EQ(_uclose(heap), 0);
  CHECK_EQ(_udestroy(heap, 1), 0);
  CHECK_EQ(areas_out, 0);
  CHECK(!_mheap(first));
  CHECK_EQ(_uheapchk(heap), _HEAPBADBEGIN);
  CHECK_EQ(_udestroy(heap, 1), -1);
}

TEST(a_lock_that_cannot_be_taken_fails_the_call) {
  _Heap heap = new_heap(1024, _HEAP_REGULAR);
  _uclose(heap);
  ++((int*)heap)[1]; /* held, and with no event to wait on */
  CHECK_FAILS(_uheapmin(heap), -1, ERT_HOSTERR);
  CHECK_EQ(_upool(heap, 1, 8, 0, 0), -1);
  CHECK(!_umalloc(heap, 1));
}

TEST(a_large_tiled_block_has_a_chunk_to_itself) {
  void* small = _tmalloc(10);
  _Heap tiled = _mheap(small);
  size_t before = stats(tiled).added;
  char* large = _tcalloc(1, 70000);
  CHECK_EQ((uintptr_t)large % 0x10000, 32);
  CHECK(_msize(large) > 0x20000 - 64);
  _tfree(large);
  CHECK_EQ(stats(tiled).added, before);

  /* One that shares its chunk goes back into the free store. */
  _Heap heap = new_heap(200000 & -16, _HEAP_TILED);
  _ufree(_umalloc(heap, 70000));
  CHECK_EQ(stats(heap).largest_free, stats(heap).added);
}

static void allocate(void* block) { *(void**)block = malloc(1); }

TEST(the_default_heap_belongs_to_the_thread) {
  _Heap heap = new_heap(1024, _HEAP_REGULAR);
  CHECK(_udefault(heap) == _reg_heap);
  void *here = malloc(1), *there;
  _SysWaitThread(_beginthread(allocate, NULL, 0, &there));
  CHECK(_udefault(_reg_heap) == heap);
  CHECK(_mheap(here) == heap && _mheap(there) == _reg_heap);
  CHECK(_umalloc_ptr == _umalloc && _ufree_ptr == _ufree);
}

/* A program may put functions of its own into the pointers, as the debug layer does. */
static int calls_through_pointers;

static void* counted_umalloc(_Heap heap, size_t size) {
  ++calls_through_pointers;
  return _umalloc(heap, size);
}

static void counted_ufree(void* block) {
  ++calls_through_pointers;
  _ufree(block);
}

TEST(malloc_and_free_keep_the_counts_and_run_through_the_pointers) {
  _Heap heap = _udefault(NULL);
  _HeapStats before = stats(heap);
  free(malloc(100));
  _HeapStats after = stats(heap);
  CHECK_EQ(after.allocations, before.allocations + 1);
  CHECK_EQ(after.frees, before.frees + 1);
  CHECK_EQ(after.used, before.used);

  _umalloc_ptr = counted_umalloc;
  _ufree_ptr = counted_ufree;
  void *block = malloc(64), *grown = realloc(NULL, 16);
  CHECK(_mheap(block) == heap && _mheap(grown) == heap);
  free(block);
  free(grown);
  _umalloc_ptr = _umalloc;
  _ufree_ptr = _ufree;
  free(malloc(8));
  CHECK_EQ(calls_through_pointers, 4);
  CHECK_EQ(stats(heap).used, before.used);
}

TEST(pools_serve_small_sizes) {
  _Heap heap = new_heap(1 << 16, _HEAP_REGULAR);
  CHECK_EQ(_upool(heap, 9, 8, 0, 0), 1);
  CHECK_EQ(_upool(heap, 1, SIZE_MAX, 0, 0), 1);
  CHECK_EQ(_upool(heap, 1, 64, 0xFFFF, 0), 1);
  CHECK_EQ(_upool(heap, 1, 64, 0, 0), 0);
  char* slot = strcpy(_umalloc(heap, 10), "pooled");
  CHECK_EQ(_msize(slot), 16);
  CHECK_EQ(stats(heap).pool_used, 24);
  CHECK(_urealloc(slot, 16) == slot);
  CHECK_STR(_urealloc(slot, 17), "pooled");
  CHECK_EQ(stats(heap).pool_page_bytes, (170 * 24 + 47) & ~15);
  CHECK_EQ(_uflush(heap, 100), 1);
  CHECK_EQ(_uflush(heap, 0), 0);
  CHECK_EQ(stats(heap).pool_page_bytes, 0);
}

TEST(only_its_slots_keep_a_pooled_heap_in_use) {
  _Heap heap = new_heap(1 << 16, _HEAP_REGULAR);
  CHECK_EQ(_upool(heap, 1, 64, 0, 0), 0);
  void* slot = _umalloc(heap, 10);
  CHECK_EQ(_udestroy(heap, 0), -1);
  _ufree(slot);
  CHECK_EQ(_udestroy(heap, 0), 0);
}

TEST(pools_stay_sound_while_they_are_replaced_under_live_slots) {
  static const unsigned settings[][2] = {
      {0, 0}, {1, _POOL_GRANULARITY_4}, {3, _POOL_GRANULARITY_16}, {5, _POOL_KEEP_EMPTY}};
  static char* live[300];
  _Heap heap = new_heap(1 << 20, _HEAP_REGULAR);
  for (size_t round = 0; round < COUNT_OF(settings); ++round) {
    CHECK_EQ(_upool(heap, 1, 64, settings[round][0], settings[round][1]), 0);
    for (int step = 0; step < 3000; ++step) {
      unsigned i = random_below(COUNT_OF(live)), size = 1 + random_below(80);
      if (live[i]) CHECK(live[i][0] == (char)i && live[i][_msize(live[i]) - 1] == (char)i);
      _ufree(live[i]);
      live[i] = random_below(3) ? _umalloc(heap, size) : NULL;
      memset(live[i], i, _msize(live[i]));
      if (step % 200 == 0) CHECK_EQ(_uheapset(heap, 0xEE), _HEAPOK);
    }
  }
  for (size_t i = 0; i < COUNT_OF(live); ++i) _ufree(live[i]);
  CHECK_EQ(_upool(heap, 0, 0, 0, 0), 0);
  CHECK_EQ(stats(heap).used, 0);
  CHECK_EQ(stats(heap).largest_free, stats(heap).added);
}

/* A slot's size follows from the heap's pools, which _upool replaces: another thread reads it meanwhile, and
   a visitor of the heap, which holds the heap's lock, reads it too. */
enum { kSizedSlots = 20000, kSizeReaders = 24 };
static struct {
  void* slot;
  size_t size;
} sized_slots[kSizedSlots];
static int newest_sized_slot = -1, repooling = 1, wrong_sizes;

static void read_slot_sizes(void* unused) {
  (void)unused;
  while (__atomic_load_n(&repooling, __ATOMIC_ACQUIRE)) {
    int i = __atomic_load_n(&newest_sized_slot, __ATOMIC_ACQUIRE);
    if (i >= 0 && _msize(sized_slots[i].slot) != sized_slots[i].size)
      __atomic_add_fetch(&wrong_sizes, 1, __ATOMIC_RELAXED);
  }
}

static size_t size_in_a_walk;

static int size_the_newest_slot(const void* address, size_t size, int entry, int status, const char* file,
                                size_t line) {
  (void)address, (void)size, (void)entry, (void)status, (void)file, (void)line;
  size_in_a_walk = _msize(sized_slots[newest_sized_slot].slot);
  return 1;
}

TEST(a_slot_keeps_its_size_while_the_pools_are_replaced) {
  static const unsigned granularities[] = {_POOL_GRANULARITY_4, 0, _POOL_GRANULARITY_16};
  _Heap heap = new_heap(1 << 22, _HEAP_REGULAR);
  int readers[kSizeReaders];
  for (int i = 0; i < kSizeReaders; ++i) readers[i] = _beginthread(read_slot_sizes, NULL, 65536, NULL);
  for (int round = 0; round < kSizedSlots; ++round) {
    _upool(heap, 1, 64, 1, granularities[round % COUNT_OF(granularities)]);
    sized_slots[round].slot = _umalloc(heap, 10);
    sized_slots[round].size = _msize(sized_slots[round].slot);
    __atomic_store_n(&newest_sized_slot, round, __ATOMIC_RELEASE);
  }
  __atomic_store_n(&repooling, 0, __ATOMIC_RELEASE);
  for (int i = 0; i < kSizeReaders; ++i) _SysWaitThread(readers[i]);
  CHECK_EQ(wrong_sizes, 0);
  CHECK_EQ(sized_slots[kSizedSlots - 1].size, 16);
  CHECK(_uheap_walk(heap, size_the_newest_slot) == _HEAPOK && size_in_a_walk == 16);
}

static int visits, last_entry, last_status;

static int stop_at_free(const void* address, size_t size, int entry, int status, const char* file,
                        size_t line) {
  (void)address, (void)size, (void)file, (void)line;
  ++visits, last_entry = entry, last_status = status;
  return entry == _FREEENTRY ? 7 : 0;
}

TEST(a_walk_finds_damage_without_crashing) {
  /* Word offsets from a used block, which a free block of 48 bytes follows. */
  static const struct {
    int word, entry;
    unsigned value;
  } damage[] = {{-4, _USEDENTRY, 16}, {-3, _USEDENTRY, 0x1230}, {-2, _USEDENTRY, 1 << 30},
                {-1, _USEDENTRY, 4},  {4, _FREEENTRY, 1 << 20}, {4, _FREEENTRY, 16 /* null */},
                {8, _FREEENTRY, 'x'}};
  _Heap heap = new_heap(_HEAP_MIN_SIZE + 16 + 32 + 48, _HEAP_REGULAR);
  unsigned* block = _umalloc(heap, 16);
  CHECK_EQ(_uheap_walk(heap, stop_at_free), _HEAPOK);
  CHECK_EQ(visits, 2);
  for (size_t i = 0; i < COUNT_OF(damage); ++i) {
    unsigned saved = block[damage[i].word];
    block[damage[i].word] = damage[i].value;
    CHECK_EQ(_uheapchk(heap), _HEAPBADNODE);
    if (_uheap_walk(heap, stop_at_free)) CHECK(last_entry == damage[i].entry && last_status == _HEAPBADNODE);
    block[damage[i].word] = saved;
  }
  CHECK_EQ(_uheapchk(before_protected_page(0)), _HEAPBADBEGIN);

  CHECK_EQ(_uheapset(heap, 0xFE), _HEAPOK);
  CHECK_EQ(block[15], 0xFEFEFEFE);
  CHECK(!memchr(_ucalloc(heap, 1, 32), 0xFE, 32));
}

static jmp_buf out_of_the_walk;
static int jump_out(const void* address, size_t size, int entry, int status, const char* file, size_t line) {
  (void)address, (void)size, (void)entry, (void)status, (void)file, (void)line;
  longjmp(out_of_the_walk, 1);
}

static volatile int allocated;
static void allocate_once(void* unused) {
  (void)unused;
  free(malloc(100));
  allocated = 1;
}

/* A visitor that leaves by a jump leaves the heap to the other threads, and to its own. */
TEST(a_jump_out_of_a_walk_gives_the_heap_back) {
  if (!setjmp(out_of_the_walk)) _heap_walk(jump_out);
  _beginthread(allocate_once, NULL, 65536, NULL);
  for (int waited = 0; !allocated && waited < 5000; waited += 10) _SysSleep(10);
  CHECK(allocated);
  CHECK_EQ(_heapchk(), _HEAPOK);
}

static volatile int visitor_errno;
static int note_errno(const void* address, size_t size, int entry, int status, const char* file,
                      size_t line) {
  (void)address, (void)size, (void)entry, (void)status, (void)file, (void)line;
  errno = ERANGE;
  visitor_errno = errno;
  return 1;
}

static void walk_noting_errno(void* unused) { (void)unused, _heap_walk(note_errno); }

/* A thread's record comes from the run-time heap: a thread's first walk must not wait for it there. */
TEST(a_visitor_on_a_fresh_thread_has_its_errno) {
  CHECK_EQ(_SysWaitThread(_beginthread(walk_noting_errno, NULL, 65536, NULL)), 0);
  CHECK_EQ(visitor_errno, ERANGE);
}

static jmp_buf out_of_memory;
static void* refuse_by_jump(_Heap heap, size_t* size, int* clean) {
  (void)heap, (void)size, (void)clean;
  longjmp(out_of_memory, 1);
}

static _Heap volatile heap_to_try;
static void allocate_from(void* unused) {
  (void)unused;
  _ufree(_umalloc(heap_to_try, 100));
  allocated = 1;
}

static void ask(int counted, size_t size) { counted ? _umalloc(_udefault(NULL), size) : malloc(size); }

/* A get-more function may refuse by a jump: the heap is given back whether malloc, with its lighter lock,
   or _umalloc asked, and whether a block or a pool page needed the room. */
TEST(a_jump_out_of_get_more_gives_the_heap_back) {
  static const struct { int counted, pooled; } askers[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (volatile size_t i = 0; i < COUNT_OF(askers); ++i) {
    _Heap heap = _ucreate(before_protected_page(4096), 4096, 1, _HEAP_REGULAR, refuse_by_jump, NULL);
    if (askers[i].pooled) CHECK_EQ(_upool(heap, 8, 16, 1000, 0), 0);
    _Heap previous = _udefault(heap);
    if (!setjmp(out_of_memory)) ask(askers[i].counted, askers[i].pooled ? 16 : 8192);
    _udefault(previous);
    CHECK_EQ(HostThread.must_complete, 0);

    heap_to_try = heap, allocated = 0;
    _beginthread(allocate_from, NULL, 65536, NULL);
    for (int waited = 0; !allocated && waited < 5000; waited += 10) _SysSleep(10);
    if (!CHECK(allocated)) continue;
    size_t allocations = stats(heap).allocations;
    void* block = _umalloc(heap, 100);
    CHECK(block && _msize(block) == 100);
    CHECK_EQ(stats(heap).allocations, allocations + 1); /* a block of the user's, not the heap's own */
    _ufree(block);
    CHECK_EQ(_uheapchk(heap), _HEAPOK);
  }
}

static void* give_more(_Heap heap, size_t* size, int* clean) {
  (void)heap, (void)clean;
  ++areas_out;
  return malloc(*size);
}

static void release_by_jump(_Heap heap, void* area, size_t size) {
  (void)heap, (void)size;
  free(area);
  --areas_out;
  longjmp(out_of_memory, 1);
}

enum { kByFree, kByUfree, kByDebugFree, kByPoolFree, kByFlush, kByHeapmin };

/* A slot alone on the second page of its pool, which fills a chunk; its free gives the page and the chunk
   back, as the first page is no longer full. */
enum { kSlot = 8000, kSlotsPerPage = 16 };

static void* slot_that_empties_a_chunk(_Heap heap) {
  void* first = NULL;
  CHECK_EQ(_upool(heap, kSlot / 2, kSlot, kSlotsPerPage, 0), 0);
  for (int i = 0; i < kSlotsPerPage; ++i) first = _umalloc(heap, kSlot);
  void* alone = _umalloc(heap, kSlot);
  free(first);
  return alone;
}

/* The only page of its size stays when its last slot is freed, until the pools are flushed. */
static void* slot_alone_on_a_chunk(_Heap heap) {
  CHECK_EQ(_upool(heap, kSlot / 2, kSlot, kSlotsPerPage, 0), 0);
  return _umalloc(heap, kSlot);
}

static void give_back(int how, _Heap heap, void* block) {
  if (how == kByHeapmin) {
    _ufree(block);
    _uheapmin(heap);
  } else if (how == kByFlush) {
    free(block);
    _uflush(heap, 0);
  } else {
    how == kByUfree ? _ufree(block) : free(block);
  }
}

/* So may a release function: the heap is given back whether free, with its lighter lock, _ufree or
   _uheapmin let the chunk go, and also for a debug block or a pool's page, and the block that filled the
   chunk is no longer among the heap's. */
TEST(a_jump_out_of_release_gives_the_heap_back) {
  for (volatile int how = kByFree; how <= kByHeapmin; ++how) {
    _Heap heap = _ucreate(before_protected_page(4096), 4096, 1,
                          how == kByHeapmin ? _HEAP_REGULAR : _HEAP_TILED, give_more, release_by_jump);
    void* volatile block = how == kByDebugFree  ? _debug_umalloc(heap, 100000, __FILE__, __LINE__)
                           : how == kByPoolFree ? slot_that_empties_a_chunk(heap)
                           : how == kByFlush    ? slot_alone_on_a_chunk(heap)
                                                : _umalloc(heap, 100000);
    size_t added = stats(heap).added;
    int areas = areas_out;
    if (!CHECK(block)) continue;
    if (!setjmp(out_of_memory)) give_back(how, heap, block);
    CHECK_EQ(HostThread.must_complete, 0);
    CHECK_EQ(areas_out, areas - 1);
    CHECK_EQ(((int*)heap)[1], -1); /* the lock's count: free, and not given back more often than taken */

    heap_to_try = heap, allocated = 0;
    _beginthread(allocate_from, NULL, 65536, NULL);
    for (int waited = 0; !allocated && waited < 5000; waited += 10) _SysSleep(10);
    if (!CHECK(allocated)) continue;
    CHECK(stats(heap).added < added);
    CHECK_EQ(_uheapchk(heap), _HEAPOK);
  }
}

/* Two processes at once; each gets the same name as its second argument. */
SCENARIO(share_a_heap) {
  enum { kSize = 1 << 20, kAccess = HOST_MEM_READ | HOST_MEM_WRITE };
  struct {
    _Heap volatile heap;
    volatile int arrived, finished;
    char memory[];
  } * shared;
  const char* name = test_arguments[2];
  HostError error;
  while ((error = HostAllocSharedMem((void**)&shared, name, kSize, kAccess)) &&
         HostGetSharedMem((void**)&shared, name, kAccess))
    _SysSleep(1);
  if (!error)
    shared->heap =
        _ucreate(shared->memory, kSize - sizeof *shared, 1, _HEAP_REGULAR | _HEAP_SHARED, NULL, NULL);
  while (!shared->heap) _SysSleep(1);
  if (error) CHECK_EQ(_uopen(shared->heap), 0);

  char mine = __atomic_add_fetch(&shared->arrived, 1, __ATOMIC_SEQ_CST);
  while (shared->arrived < 2) _SysSleep(0);
  char* live[64] = {0};
  for (int step = 0; step < 20000; ++step) {
    char** block = &live[random_below(COUNT_OF(live))];
    if (*block) CHECK(**block == mine && (*block)[_msize(*block) - 1] == mine);
    _ufree(*block);
    size_t size = 1 + random_below(500);
    *block = memset(_umalloc(shared->heap, size), mine, size);
  }
  CHECK_EQ(_uheapchk(shared->heap), _HEAPOK);
  if (__atomic_add_fetch(&shared->finished, 1, __ATOMIC_SEQ_CST) == 2)
    CHECK_EQ(stats(shared->heap).allocations, 40000);
  CHECK_EQ(_uclose(shared->heap), 0);
}

/* A thread's first walk of the run-time heap makes its C++ area there: the damage that the walk is to report
   must not bring down the allocation that comes first. A process of its own, whose heap no test has used. */
static int walk_on(const void* address, size_t size, int entry, int status, const char* file, size_t line) {
  (void)address, (void)size, (void)entry, (void)status, (void)file, (void)line;
  return 0;
}

SCENARIO(a_first_walk_reports_damage) {
  char* freed = malloc(5000);
  char* neighbour = malloc(100);
  unsigned char saved[32];
  free(freed);
  memcpy(saved, freed - 16, sizeof saved);
  memset(freed - 16, 0x77, sizeof saved);
  int checked = _heapchk(), walked = _heap_walk(walk_on);
  memcpy(freed - 16, saved, sizeof saved);
  CHECK(checked != _HEAPOK);
  CHECK_EQ(walked, checked);
  CHECK_EQ(_heapchk(), _HEAPOK);
  free(neighbour);
}
