// The free store of a heap: a Cartesian tree whose nodes are the free blocks themselves.
//
// From left to right the nodes ascend by address; no link is larger than the one above it; two free blocks
// never touch. The tree's shape is visible to programs, as the order of a heap walk.
#pragma once

struct _HeapFreeNode;

// A node's size is kept in the link that points at it. Size 0 is the empty link.
struct TreeLink {
  size_t size;
  _HeapFreeNode* node;

  explicit operator bool() const { return size; }
  uintptr_t start() const { return reinterpret_cast<uintptr_t>(node); }
  uintptr_t end() const { return start() + size; }
};

enum Side { kLeft, kRight };

constexpr size_t kBlockUnit = 16;
constexpr char kCleanMarker = 'C';  // every byte after the marker is zero
constexpr char kDirtyMarker = 'D';

struct _HeapFreeNode {
  TreeLink child[2];
  char marker;  // only in blocks larger than kBlockUnit
};

// Takes the low `need` bytes of the lowest block that has at least that many out of the tree, and gives
// their address. The root has that many. The rest of the block, if any, stays free.
void* _tree_allocate(TreeLink& root, size_t need);

// Adds a block and merges it with its free neighbours. False, with no block changed, if it overlaps one.
bool _tree_insert(TreeLink& root, TreeLink block);

// Joins two subtrees into `link`, around `middle` unless that is empty.
void _tree_merge(TreeLink* link, TreeLink middle, TreeLink lower, TreeLink upper);

// The link of exactly this block, or null. Changes nothing.
TreeLink* _tree_find(TreeLink& root, TreeLink block);
