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

// Joins two subtrees into `link`, around `middle` unless that is empty.
void _tree_merge(TreeLink* link, TreeLink middle, TreeLink lower, TreeLink upper);

// The link of exactly this block, or null. Changes nothing.
TreeLink* _tree_find(TreeLink& root, TreeLink block);

// ---- The walks of allocation and free, inline in them ----
//
// Blocks of one size are common, and order by size alone would leave them in long chains. So every
// operation pairs up the equal nodes on its path, lifting the second above the first, the fourth above the
// third and so on, which halves the path as splaying does.
//
// Each walk is a chain of dependent loads, one link a level. The walks below hold the link that they stand
// on in registers, read each link once, and store a link only where it changes, or where telling whether it
// changes would cost a branch that the addresses make unpredictable. The sides are template arguments
// wherever the code knows them, so that a child is a constant offset.
namespace free_tree {

constexpr Side other(Side side) { return Side(side ^ 1); }

inline TreeLink& child(TreeLink link, Side side) { return link.node->child[side]; }

// Lifts the child on `side` above its parent, which `link` holds. Gives the lifted child.
inline TreeLink lift(TreeLink& link, Side side) {
  TreeLink parent = link, lifted = child(parent, side);
  child(parent, side) = child(lifted, other(side));
  child(lifted, other(side)) = parent;
  return link = lifted;
}

// Follows the spine on `side` from `link` as far as its nodes have at least `need` bytes, pairing as it goes.
// Leaves `link` at the last of them and gives what it holds.
template <Side kSide>
[[gnu::always_inline]] inline TreeLink descend_spine(TreeLink*& link, size_t need) {
  for (TreeLink node = *link;;) {
    TreeLink next = child(node, kSide);
    if (next.size == node.size) [[unlikely]]
      next = child(node = lift(*link, kSide), kSide);
    if (next.size < need) return node;
    link = &child(node, kSide);
    node = next;
  }
}

// Lowers a node past its child `below` on `side`, and past the whole run of that child's size which leads
// back towards the node, whose place `link` is. The child, or the top of each pair of the run, takes that
// place; `below` becomes what the node takes over, and the result is the node's new place.
template <Side kSide>
[[gnu::always_inline]] inline TreeLink* lower(TreeLink* link, TreeLink& below) {
  constexpr Side kFacing = other(kSide);
  TreeLink top = *link = below;
  size_t run = top.size;
  for (TreeLink next; (next = child(top, kFacing)).size == run;) {
    top = child(lift(*link, kFacing), kFacing);
    link = &child(next, kFacing);
    if (top.size != run) {
      below = top;
      return link;
    }
  }
  below = child(top, kFacing);
  return &child(top, kFacing);
}

// Lowers the node whose subtrees are `left` and `right` past the larger one, the left one when they are
// equal.
[[gnu::always_inline]] inline TreeLink* lower_past_larger(TreeLink* link, TreeLink& left, TreeLink& right) {
  return left.size < right.size ? lower<kRight>(link, right) : lower<kLeft>(link, left);
}

// Puts the rest of `block`, past its low `need` bytes, at `link`, over the subtrees `left` and `right`, which
// are no larger than the rest.
[[gnu::always_inline]] inline void leave_rest(TreeLink* link, TreeLink block, size_t need, TreeLink left,
                                              TreeLink right) {
  size_t rest = block.size - need;
  char marker = block.node->marker;  // the rest's node may cover it
  TreeLink remainder = {rest, at<_HeapFreeNode>(block.node, need)};
  child(remainder, kLeft) = left;
  child(remainder, kRight) = right;
  if (rest > kBlockUnit) remainder.node->marker = marker;
  *link = remainder;
}

// Takes the low `need` bytes of `block`, which `link` holds, out of the tree. The rest, if any, stays free.
[[gnu::always_inline]] inline void take(TreeLink* link, TreeLink block, size_t need) {
  // The block's own links are dead once it leaves or shrinks, so its subtrees are kept here.
  TreeLink left = child(block, kLeft), right = child(block, kRight);
  size_t rest = block.size - need;
  if (rest == 0) {
    while (left && right) link = lower_past_larger(link, left, right);
    *link = left ? left : right;
    return;
  }
  while (max(left.size, right.size) > rest) link = lower_past_larger(link, left, right);
  leave_rest(link, block, need, left, right);
}

// Two trees being built from the nodes of one path: those below a block, and those above it.
struct Parts {
  TreeLink root[2] = {};
  TreeLink* attach[2] = {&root[kLeft], &root[kRight]};

  // `towards` is the side of the node on which the block lies.
  void add(TreeLink link, Side towards) {
    *attach[other(towards)] = link;
    attach[other(towards)] = &child(link, towards);
  }

  // Ends both trees with the subtrees of `link`.
  void close_with(TreeLink link) {
    *attach[kLeft] = child(link, kLeft);
    *attach[kRight] = child(link, kRight);
  }

  void hang_under(TreeLink link) {
    child(link, kLeft) = root[kLeft];
    child(link, kRight) = root[kRight];
  }
};

class Insertion {
 public:
  Insertion(TreeLink& root, TreeLink block) : root_(root), block_(block) {}

  [[gnu::always_inline]] bool run() {
    TreeLink* link = &root_;
    size_t size_above = SIZE_MAX;
    for (TreeLink node = *link; node.size > block_.size; node = *link) {
      if (touches(node)) [[unlikely]]
        return merge_in_place(link, size_above);
      TreeLink* next = &child(node, side_of(node));
      if (next->size == node.size) [[unlikely]] {
        if (!(next = rebuild_run(link))) return merge_in_place(link, size_above);
      }
      size_above = node.size;
      link = next;
    }
    return split_at(link, size_above);
  }

  // The block touches the root's, as one that a program frees straight after allocating it does.
  bool touches_root() const { return root_.size > block_.size && touches(root_); }
  [[gnu::always_inline]] bool merge_at_root() { return merge_in_place(&root_, SIZE_MAX); }

 private:
  // As a neighbour or by overlapping. One comparison, because the side on which a node misses is
  // unpredictable.
  bool touches(TreeLink link) const { return block_.end() - link.start() <= block_.size + link.size; }
  Side side_of(TreeLink link) const { return Side(block_.start() >= link.start()); }

  // The block becomes the node at `link`, above the two halves of what was there.
  //
  // A lift does not change which nodes the walk visits: the lifted child's own child on the block's side is
  // where it goes on either way. So the walk's next load never waits for the test of a lift, which only
  // decides what is stored. Each node is stored at the end of its half; one that is lifted takes its
  // parent's place there instead, the parent becomes its child away from the block, and the parent's link
  // towards the block, the end of the half, takes the subtree that the node had away from it.
  [[gnu::always_inline]] bool split_at(TreeLink* link, size_t size_above) {
    // Sizes are multiples of 16 and sides 0 or 1, so no node matches this.
    constexpr size_t kNoLift = 2;
    Parts parts;
    // Holds the last node, when that was not lifted. A lift reads the node from it again rather than keep
    // it in a register, which the walk is short of.
    TreeLink* parent_place = nullptr;
    size_t lifts_when = kNoLift;  // the size and side that lift a node above the last one
    TreeLink node = *link;
    while (node && !touches(node)) {
      Side side = side_of(node), away = other(side);
      TreeLink* end = parts.attach[away];
      if ((node.size | side) == lifts_when) {
        *end = child(node, away);
        child(node, away) = *parent_place;
        *parent_place = node;
        lifts_when = kNoLift;
      } else {
        *end = node;
        lifts_when = node.size | side;
      }
      parent_place = end;
      parts.attach[away] = &child(node, side);
      node = child(node, side);  // no store above reaches it
    }
    if (node) [[unlikely]]
      return split_at_neighbour(link, size_above, node, parts);
    *parts.attach[kLeft] = *parts.attach[kRight] = {};
    parts.hang_under(block_);
    return settle(link, size_above);
  }

  [[gnu::always_inline]] bool merge_in_place(TreeLink* link, size_t size_above) {
    TreeLink node = *link;
    if (!absorb(node, &child(node, kLeft), &child(node, kRight))) return false;
    TreeLink left = child(node, kLeft), right = child(node, kRight);
    child(block_, kLeft) = left;
    child(block_, kRight) = right;
    return settle(link, size_above);
  }

  // Grows the block by `node`, and by its neighbour on the other side, which can only be in the subtree of
  // `node` that faces the block. False for an overlap.
  [[gnu::always_inline]] bool absorb(TreeLink node, TreeLink* left, TreeLink* right) {
    TreeLink merged = {block_.size + node.size, block_.node};
    if (node.end() == block_.start()) {
      merged.node = node.node;
      if (*right) {
        TreeLink next = descend_spine<kLeft>(right, 1);
        if (next.start() < block_.end()) return false;
        if (next.start() == block_.end()) {
          merged.size += next.size;
          *right = child(next, kRight);
        }
      }
    } else if (node.start() != block_.end()) {
      return false;
    } else if (*left) {
      TreeLink previous = descend_spine<kRight>(left, 1);
      if (previous.end() > block_.start()) return false;
      if (previous.end() == block_.start()) {
        merged = {merged.size + previous.size, previous.node};
        *left = child(previous, kLeft);
      }
    }
    block_ = merged;
    return true;
  }

  // Puts the block, whose children are set, at `link`, or higher up if it has outgrown that place.
  bool settle(TreeLink* link, size_t size_above) {
    *link = block_;
    if (block_.size > kBlockUnit) block_.node->marker = kDirtyMarker;
    if (block_.size <= size_above) [[likely]]
      return true;
    return lift_block();
  }

  // The cold ends of the walk, out of line.
  TreeLink* rebuild_run(TreeLink* link);
  bool split_at_neighbour(TreeLink* link, size_t size_above, TreeLink node, Parts& parts);
  bool lift_block();

  TreeLink& root_;
  TreeLink block_;
};

// The walks of allocation and free, out of line.
void* allocate(TreeLink& root, size_t need);
bool insert(TreeLink& root, TreeLink block);

}  // namespace free_tree

// Takes the low `need` bytes of the lowest block that has at least that many out of the tree, and gives
// their address. The root has that many. The rest of the block, if any, stays free.
//
// The walks are out of line, where they have a register more. A program that allocates and frees one size
// again and again splits the root and merges with it, which takes no walk and no call.
[[gnu::always_inline]] inline void* _tree_allocate(TreeLink& root, size_t need) {
  TreeLink left = free_tree::child(root, kLeft), right = free_tree::child(root, kRight);
  size_t rest = root.size - need;
  if (left.size >= need || rest == 0 || max(left.size, right.size) > rest)
    return free_tree::allocate(root, need);
  void* start = root.node;
  free_tree::leave_rest(&root, root, need, left, right);
  return start;
}

// Adds a block and merges it with its free neighbours. False, with no block changed, if it overlaps one.
[[gnu::always_inline]] inline bool _tree_insert(TreeLink& root, TreeLink block) {
  free_tree::Insertion insertion(root, block);
  return insertion.touches_root() ? insertion.merge_at_root() : free_tree::insert(root, block);
}
