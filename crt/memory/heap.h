// The records of a heap, and the engine that works on them. The engine never locks and never calls the host:
// its callers hold the heap's lock, and memory comes and goes through the heap's two callbacks.
#pragma once

#include <malloc.h>
#include <qel/lock.h>

#include "core/guard.h"
#include "memory/free_tree.h"

constexpr unsigned kHeapMagic = 0xBEEFAAAA, kDeadHeapMagic = 0xDEADBEEF, kPoolMagic = 0xFEEDC0DE;

// In a tiled heap a block above this size has a chunk to itself.
constexpr size_t kTileSize = 0x10000;

// At the first aligned address of each area of memory added to a heap. The body follows.
struct _HeapChunk {
  static constexpr uint16_t kFrontTag = 0xBEEF;
  static constexpr unsigned kBackTag = 0xBEEFBBBB;

  uint16_t front_tag;
  uint8_t slack, start_slack;  // bytes of the area outside header and body: all, and those before the header
  size_t size;                 // of the body
  _HeapChunk* next;
  unsigned back_tag;

  bool is_sound() const { return front_tag == kFrontTag && back_tag == kBackTag; }
  TreeLink body() const { return {size, at<_HeapFreeNode>(this, sizeof *this)}; }
};

// The two words before the user address of every general block. An internal block has only these.
struct BlockHeader {
  size_t size;  // as requested
  _HeapControl* heap;
};

// The header of a block that the program asked for.
struct TrackedBlock {
  TrackedBlock *previous, *next;
  BlockHeader header;
};

// A debug block is an internal block that holds this, the program's data, and the guard word.
struct DebugPrefix {
  int record;
  unsigned zero;
};

constexpr unsigned kDebugGuard = 0xBADDBEEF;
constexpr size_t kDebugOverhead = sizeof(DebugPrefix) + sizeof kDebugGuard;

// The header of a pool page, written over that of an internal block. The slots follow; each begins with
// `granularity` bytes whose last word points back here.
struct _HeapPool {
  // The bucket of a page that still had slots in use when _upool replaced its heap's pools.
  static constexpr uint16_t kOrphan = 0xFFFF;

  unsigned magic;
  _HeapControl* heap;
  void* free_slots;  // chained through their first words
  char* fresh_slot;  // the next that was never handed out, or null
  size_t used;
  uint16_t slot_count, bucket;
  union {
    struct {
      _HeapPool *previous, *next;
    } list;
    struct {
      size_t slot_size, granularity;
    } orphan;
  };

  bool is_full() const { return !free_slots && !fresh_slot; }
  char* first_slot() const { return at<char>(this, sizeof *this); }
  size_t block_size(size_t slot_size) const {
    return round_up(sizeof *this + slot_count * slot_size, kBlockUnit);
  }
};

struct PoolBucket {
  _HeapPool *current, *available, *full;
};

// All zero while pools are off.
struct PoolState {
  size_t max_request, min_request, min_slot, shift, granularity;
  size_t bytes_out, allocations, frees;
  PoolBucket* buckets;
  bool keep_empty;
  size_t max_slot;
  unsigned flags;
  size_t reported_granularity, slots_per_page, page_bytes;

  bool serves(size_t request) const { return request <= max_request && request >= min_request; }
  size_t slot_size_for(size_t request) const { return round_up(request + granularity, granularity); }
  size_t slot_size_of(size_t bucket) const { return min_slot + (bucket << shift); }
  size_t bucket_count() const { return buckets ? ((max_slot - min_slot) >> shift) + 1 : 0; }
};

struct _DebugRecord;
struct DebugFileName;

// The debug layer's part of a heap.
struct DebugState {
  int free_record = -1;
  int record_capacity = 0;
  int stack_depth = -1;  // not decided yet
  _DebugRecord* records = nullptr;
  DebugFileName* file_names = nullptr;
  const char* checked_file = nullptr;  // the last full check
  size_t checked_line = 0;
  int checked_record = -1;
};

struct _HeapControl {
  unsigned magic;
  _CrtSem lock;
  bool locking, shared;
  bool internal;  // blocks allocated and freed meanwhile have the short header and are not counted
  bool adding;    // a new chunk's body is being freed into the tree
  PoolState pools;
  TreeLink root;
  unsigned reserved_links[8];
  TrackedBlock* tracked;  // the newest
  uintptr_t low, high;    // the lowest user address and the highest end of any chunk
  size_t allocations, frees;
  size_t added, in_use;  // in_use leaves the pool pages out
  size_t smallest_chunk;
  _HeapGetMore* get_more;
  _HeapRelease* release;
  _HeapChunk* chunks;         // the newest
  _HeapChunk* initial_chunk;  // part of the creator's block, so never released
  DebugState debug;
  bool tiled, checking;
  bool unlocked;  // _uflush, which takes no lock, is running; a call that holds the lock clears it meanwhile
  unsigned reserved[10];
  unsigned end_magic;
};
static_assert(sizeof(_HeapControl) == _HEAP_MIN_SIZE);

inline bool is_heap(const _HeapControl* heap) { return heap && heap->magic == kHeapMagic; }

// Sets one of a heap's flags for a scope.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag), before_(flag) { flag = true; }
  FlagScope(const FlagScope&) = delete;
  ~FlagScope() { flag_ = before_; }

 private:
  bool& flag_;
  bool before_;
};

// What a user address is, told by the word before it: 0, a pool page, or a heap.
class Block {
 public:
  explicit Block(const void* address) : address_(address), word_(*at<unsigned*>(address, -4)) {}

  bool is_debug() const { return !word_; }
  _HeapPool* page() const {
    return word_ && *word_ == kPoolMagic ? reinterpret_cast<_HeapPool*>(word_) : nullptr;
  }
  // Not for a pool slot.
  BlockHeader* header() const { return at<BlockHeader>(address_, is_debug() ? -sizeof(DebugPrefix) : 0) - 1; }
  _HeapControl* heap() const { return page() ? page()->heap : header()->heap; }
  size_t usable_size() const;

 private:
  const void* address_;
  unsigned* word_;
};

// ---- Heaps and chunks ----

_HeapControl* _ucreate_core(void* memory, size_t size, int clean, int type, _HeapGetMore*, _HeapRelease*);
_HeapControl* _uaddmem_core(_HeapControl* heap, void* memory, size_t size, int clean);
int _uheapmin_core(_HeapControl* heap);
int _udestroy_core(_HeapControl* heap);
// Gives back the chunk that an allocated block fills exactly, taking the block off the tracked list first
// when it is `tracked`, and under a lock held as `counted` says. False when there is none that may go.
bool release_whole_chunk(_HeapControl* heap, TreeLink block, bool tracked, bool counted);
void recompute_bounds(_HeapControl* heap);

// ---- General blocks ----

// `counted`: the scope that holds the heap's lock counts itself in the thread's must-complete word, as all
// but malloc's do.
void* _heap_alloc_block(_HeapControl* heap, size_t size, bool counted = true);
void _heap_free_block(_HeapControl* heap, void* address, bool counted = true);
void* _urealloc_core(void* address, size_t size);
// Frees `size` aligned bytes as an internal block, under a lock held as `counted` says.
void free_area(_HeapControl* heap, void* start, size_t size, bool counted = true);

// The debug layer's part of _heap_free_block. Does not return if the heap is damaged.
[[gnu::cold]] void free_debug_block(_HeapControl* heap, void* address, bool counted);

// ---- Pools ----

void* pool_allocate(_HeapControl* heap, size_t size, bool counted);
// `kCounted` tells how the heap's lock is held, as for _heap_free_block: an emptied page may take its chunk.
template <bool kCounted = true>
void pool_free(_HeapPool* page, void* address);
size_t pool_usable_size(const _HeapPool* page);
// Is this the user address of one of the page's slots?
bool pool_has_slot(const _HeapPool* page, const void* address);
int _uflush_core(_HeapControl* heap, size_t size);

// ---- The lock of all walks and checks; taken after a heap's own ----

extern _CrtSem heap_walk_lock;
void _heapwalk_lock_init();
void _heapwalk_lock_term();

// Owns that lock for a scope, unless the thread has it already: a walk's visitor may use debug functions.
class WalkLock {
 public:
  // A failure is an internal error at this place.
  WalkLock(const char* name, int line);
  WalkLock(const WalkLock&) = delete;
  ~WalkLock() { release(); }

  void release();

 private:
  bool owns_;
};

// ---- Functions of the program's that run while a heap's lock is held ----

// A get-more or release function or a walk's visitor may leave by a jump or a C++ exception, past the scopes
// that would give the heap back. Kept on the frame that calls it, this record's handler then gives back the
// heap's lock, with the thread's must-complete count where the lock's scope took one (`counted`), the walk
// lock where the caller holds it, clears the flag of a page or a record that was being made, and works out
// the bounds over the chunks that are left. Else every later request of any thread would wait for ever, and
// no signal could end the process.
class HeldHeapExit : public HandlerFrame {
 public:
  // `locked`: false where the caller holds no lock, as _uflush.
  HeldHeapExit(_HeapControl* heap, bool counted, WalkLock* walking = nullptr, bool locked = true)
      : HandlerFrame(on_unwind), heap_(heap), walking_(walking), counted_(counted), locked_(locked) {}

  // Whether the calling thread holds the heap's lock while it runs a callback: a visitor or a get-more
  // function may end the process, and the heap stays held to the end. A request of that thread for the lock
  // would wait for itself.
  static bool held_here(const _HeapControl* heap);

 private:
  static HostExceptionHandler on_unwind;

  _HeapControl* heap_;
  WalkLock* walking_;
  bool counted_, locked_;
};
