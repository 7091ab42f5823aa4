/* The free store, seen through allocation and the heap walk. */
#include <malloc.h>
#include <process.h>
#include <qel/sys.h>
#include <string.h>

#include "check.h"

enum { kOverhead = _HEAP_MIN_SIZE + 16, kHeader = 16, kUnit = 16 };

static char* body;

static _Heap heap_with_body(size_t size) {
  char* memory = before_protected_page(kOverhead + size);
  body = memory + kOverhead;
  return _ucreate(memory, kOverhead + size, 1, _HEAP_REGULAR, NULL, NULL);
}

static char listing[256];
static size_t free_blocks, free_bytes;
static struct {
  char* address;
  size_t size;
} walked[1024];

static int note_free(const void* address, size_t size, int entry, int status, const char* file, size_t line) {
  (void)status, (void)file, (void)line;
  if (entry != _FREEENTRY) return 0;
  if (free_blocks < COUNT_OF(walked))
    walked[free_blocks].address = (char*)address, walked[free_blocks].size = size;
  if (++free_blocks < 16) strcat(_itoa((char*)address - body, listing + strlen(listing), 10), " ");
  free_bytes += size;
  return 0;
}

/* The offsets of the free blocks: each node, its left subtree, its right subtree. */
static const char* shape(_Heap heap) {
  free_blocks = free_bytes = *listing = 0;
  CHECK_EQ(_uheap_walk(heap, note_free), _HEAPOK);
  return listing;
}

static void free_at(size_t offset) { _ufree(body + offset + kHeader); }

TEST(search_pairs_a_run_of_equal_blocks) {
  _Heap heap = heap_with_body(512);
  while (_umalloc(heap, 16)) continue;
  for (int offset = 0; offset <= 448; offset += 64) free_at(offset);
  CHECK_STR(shape(heap), "448 384 320 256 192 128 64 0 ");
  CHECK(_umalloc(heap, 16) == body + kHeader);
  CHECK_STR(shape(heap), "384 256 128 64 192 320 448 ");
}

TEST(insertion_rebuilds_a_run_of_equal_blocks) {
  _Heap heap = heap_with_body(496);
  for (int i = 0; i < 14; ++i) _umalloc(heap, 16);
  void* last = _umalloc(heap, 32);
  for (int offset = 384; offset >= 0; offset -= 64) free_at(offset);
  CHECK_STR(shape(heap), "0 64 128 192 256 320 384 ");
  CHECK(_urealloc(last, 16) == last); /* frees the 16 bytes at 480 */
  CHECK_STR(shape(heap), "384 64 0 192 128 320 256 480 ");
}

TEST(a_second_free_changes_nothing) {
  _Heap heap = heap_with_body(320);
  while (_umalloc(heap, 48)) continue;
  free_at(64), free_at(192), free_at(128);
  CHECK_STR(shape(heap), "64 ");
  _HeapStats before, after;
  _ustats(heap, &before);
  free_at(128);
  _ustats(heap, &after);
  CHECK_EQ(after.used, before.used);
  CHECK_STR(shape(heap), "64 ");
  CHECK_EQ(free_bytes, 192);
}

/* A block whose header claims more than it was given can cover a free block smaller than itself, which
 * only the split below the descent meets. The pairs lifted on the way stand, and the two halves are joined
 * again round the block that was met. */
TEST(an_overlap_met_below_the_descent_keeps_every_free_block) {
  static const int freed[] = {0, 128, 320, 448, 576, 704, 896};
  char* blocks[32];
  _Heap heap = heap_with_body(1024);
  for (int i = 0; i < 32; ++i) blocks[i] = _umalloc(heap, 16);
  for (int i = 0; i < (int)COUNT_OF(freed); ++i) free_at(freed[i]);
  CHECK_STR(shape(heap), "896 704 576 448 320 128 0 ");

  _HeapStats before, after;
  _ustats(heap, &before);
  size_t* claimed = (size_t*)blocks[256 / 32] - 2;
  *claimed += 64; /* 96 bytes from 256, over the free block at 320 */
  _ufree(blocks[256 / 32]);
  *claimed -= 64;
  _ustats(heap, &after);
  CHECK_EQ(after.used, before.used);
  CHECK_STR(shape(heap), "320 128 0 704 448 576 896 ");
  CHECK_EQ(free_bytes, COUNT_OF(freed) * 32);
  CHECK_EQ(_uheapchk(heap), _HEAPOK);
}

enum { kUnits = 4096 };
static char taken[kUnits];

static size_t units_for(size_t size) { return (size + kHeader + kUnit - 1) / kUnit; }

static void mark(char* block, size_t size, int value) {
  memset(taken + (block - kHeader - body) / kUnit, value, units_for(size));
}

static char* lowest_fit(size_t size) {
  for (size_t unit = 0, run = 0; unit < kUnits; ++unit)
    if ((run = taken[unit] ? 0 : run + 1) == units_for(size))
      return body + (unit + 1 - run) * kUnit + kHeader;
  return NULL;
}

static int is_filled(const char* block, size_t size, char byte) {
  return !size || (*block == byte && !memcmp(block, block + 1, size - 1));
}

TEST(a_random_run_agrees_with_lowest_address_fit) {
  static struct {
    char* block;
    size_t size;
  } live[700];
  _Heap heap = heap_with_body(kUnits * kUnit);
  for (int step = 0; step < 60000; ++step) {
    unsigned i = random_below(COUNT_OF(live));
    /* Phases of few sizes build the long runs that the rotations are for. */
    size_t size = 1 + random_below(step / 5000 % 2   ? 32
                                   : random_below(8) ? 120
                                                     : 1500),
           old_size = live[i].size;
    char *old = live[i].block, *block = NULL;
    if (old) CHECK(is_filled(old, old_size, i));

    if (!old) {
      CHECK((block = step % 2 ? _umalloc(heap, size) : _ucalloc(heap, 1, size)) == lowest_fit(size));
      if (block && step % 2 == 0) CHECK(is_filled(block, size, 0));
    } else if (random_below(4)) {
      _ufree(old);
    } else {
      char* expected = units_for(size) <= units_for(old_size) ? old : lowest_fit(size);
      CHECK((block = _urealloc(old, size)) == expected);
      if (!block) continue;
      CHECK(is_filled(block, size < old_size ? size : old_size, i));
    }
    if (old) mark(old, old_size, 0);
    if (block) mark(block, size, 1), memset(block, i, size);
    live[i].block = block, live[i].size = size;
    if (step % 100 == 0) CHECK_EQ(_uheapchk(heap), _HEAPOK);
  }
  for (unsigned i = 0; i < COUNT_OF(live); ++i) _ufree(live[i].block);
  CHECK_STR(shape(heap), "0 ");
  CHECK_EQ(free_bytes, kUnits * kUnit);
}

static unsigned shape_state = 1;

static unsigned next_random(unsigned limit) {
  shape_state = shape_state * 1103515245u + 12345u;
  return (shape_state >> 8) % limit;
}

/* Phases of one or two sizes make the long runs of equal blocks that the rotations are for. */
static unsigned units_for_phase(int step) {
  switch (step / 4000 % 4) {
    case 0: return 2 + next_random(8);
    case 1: return 2;
    case 2: return next_random(2) ? 2 : 4;
    default: return 2 + next_random(40);
  }
}

static unsigned hash_of_shape(_Heap heap) {
  unsigned hash = 2166136261u;
  shape(heap);
  CHECK(free_blocks <= COUNT_OF(walked));
  for (size_t i = 0; i < free_blocks && i < COUNT_OF(walked); ++i) {
    hash = (hash ^ (unsigned)((walked[i].address - body) / kUnit)) * 16777619u;
    hash = (hash ^ (unsigned)(walked[i].size / kUnit)) * 16777619u;
  }
  return hash;
}

/* Every free, split and merge leaves the tree in one shape, which programs see as the order of a walk.
 * These are the shapes that a long run of allocations, frees and shrinking resizes has always left. */
TEST(a_long_run_leaves_the_tree_in_its_shape) {
  enum { kSlots = 250, kSteps = 40000, kEvery = 10000 };
  static const unsigned expected[] = {0xD2D0FB13, 0x62A88A0D, 0x82D078CC, 0x4853B7E1};
  static char* block[kSlots];
  static unsigned units[kSlots];
  _Heap heap = heap_with_body(kUnits * kUnit);
  for (int step = 1; step <= kSteps; ++step) {
    unsigned i = next_random(kSlots);
    if (!block[i]) {
      units[i] = units_for_phase(step);
      block[i] = _umalloc(heap, units[i] * kUnit - kHeader);
    } else if (next_random(8)) {
      _ufree(block[i]);
      block[i] = NULL;
    } else if (units[i] > 2) {
      units[i] = 2 + next_random(units[i] - 2);
      CHECK(_urealloc(block[i], units[i] * kUnit - kHeader) == block[i]);
    }
    if (step % kEvery == 0) {
      CHECK_EQ(_uheapchk(heap), _HEAPOK);
      CHECK_EQ(hash_of_shape(heap), expected[step / kEvery - 1]);
    }
  }
}

/* A chain down the left, each node with a smaller block on its right: the worst case for a walk. */
static void walk_degenerate_tree(void* unused) {
  enum { kPairs = 50000, kStride = 48 + 32 + 32 + 32 };
  (void)unused;
  _Heap heap = heap_with_body(kPairs * kStride);
  for (int i = 0; i < 4 * kPairs; ++i) _umalloc(heap, i % 4 ? 16 : 32);
  for (int i = 0; i < kPairs; ++i) free_at(i * kStride), free_at(i * kStride + 80);
  shape(heap);
  CHECK_EQ(free_blocks, 2 * kPairs);
  CHECK_EQ(free_bytes, kPairs * 80);
}

TEST(a_degenerate_tree_is_walked_on_a_small_stack) {
  _SysWaitThread(_beginthread(walk_degenerate_tree, NULL, 8192, NULL));
}
