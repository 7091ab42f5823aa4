// Blocks of one size are common, and order by size alone would leave them in long chains. So every
// operation pairs up the equal nodes on its path, lifting the second above the first, the fourth above the
// third and so on, which halves the path as splaying does.
#include "memory/free_tree.h"

namespace {

constexpr Side other(Side side) { return Side(side ^ 1); }

TreeLink& child(TreeLink link, Side side) { return link.node->child[side]; }

// Lifts the child on `side` above its parent.
void lift(TreeLink& link, Side side) {
  TreeLink parent = link, lifted = child(parent, side);
  child(parent, side) = child(lifted, other(side));
  child(lifted, other(side)) = parent;
  link = lifted;
}

// Follows the spine on `side` as far as its nodes have at least `need` bytes, pairing as it goes.
template <Side kSide>
TreeLink* descend_spine(TreeLink* link, size_t need) {
  for (;; link = &child(*link, kSide)) {
    if (child(*link, kSide).size == link->size) lift(*link, kSide);
    if (child(*link, kSide).size < need) return link;
  }
}

// Lowers the node at `link` past its child on `side`, and past the whole run of that child's size which
// leads back towards the node. Gives the node's new link.
TreeLink* _tree_delete(TreeLink* link, Side side) {
  TreeLink node = *link, next = child(node, side);
  Side facing = other(side);
  size_t run = next.size;
  do {
    *link = next;
    if (child(next, facing).size == run) lift(*link, facing);
    link = &child(*link, facing);
    next = *link;
  } while (next.size == run);
  child(node, side) = next;
  *link = node;
  return link;
}

Side larger_side(TreeLink link) {
  return child(link, kLeft).size >= child(link, kRight).size ? kLeft : kRight;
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

  bool run() {
    TreeLink* link = &root_;
    size_t size_above = SIZE_MAX;
    while (link->size > block_.size) {
      if (touches(*link)) [[unlikely]]
        return merge_in_place(link, size_above);
      TreeLink* next = &child(*link, side_of(*link));
      if (next->size == link->size) [[unlikely]] {
        if (!(next = rebuild_run(link))) return merge_in_place(link, size_above);
      }
      size_above = link->size;
      link = next;
    }
    return split_at(link, size_above);
  }

 private:
  // As a neighbour or by overlapping. One comparison, because the side on which a node misses is
  // unpredictable.
  bool touches(TreeLink link) const { return block_.end() - link.start() <= block_.size + link.size; }
  Side side_of(TreeLink link) const { return block_.start() < link.start() ? kLeft : kRight; }

  // Brings the last node of a run of equal sizes to the top of it. Gives the link at which the descent goes
  // on, or null when that node touches the block.
  TreeLink* rebuild_run(TreeLink* link) {
    Parts parts;
    TreeLink* single = nullptr;  // where the previous node was linked, if by itself
    Side came_by = kLeft;
    TreeLink node = *link;
    for (Side side; !touches(node) && child(node, side = side_of(node)).size == node.size; came_by = side) {
      TreeLink next = child(node, side);
      if (single && side == came_by) {
        lift(*single, side);
        parts.attach[other(side)] = &child(node, side);
        single = nullptr;
      } else {
        single = parts.attach[other(side)];
        parts.add(node, side);
      }
      node = next;
    }
    parts.close_with(node);
    parts.hang_under(node);
    *link = node;
    if (touches(node)) return nullptr;
    Side side = side_of(node);
    return parts.attach[side] == &parts.root[side] ? &child(node, side) : parts.attach[side];
  }

  // The block becomes the node at `link`, above the two halves of what was there.
  bool split_at(TreeLink* link, size_t size_above) {
    Parts parts;
    TreeLink node = *link;
    while (node && !touches(node)) {
      Side side = side_of(node);
      if (TreeLink next = child(node, side);
          next.size == node.size && !touches(next) && side_of(next) == side)
        lift(node, side);
      parts.add(node, side);
      node = child(node, side);
    }
    if (node) {
      parts.close_with(node);
      if (!absorb(node, parts.attach[kLeft], parts.attach[kRight])) {
        _tree_merge(link, node, parts.root[kLeft], parts.root[kRight]);
        return false;
      }
    } else {
      *parts.attach[kLeft] = *parts.attach[kRight] = {};
    }
    parts.hang_under(block_);
    return settle(link, size_above);
  }

  bool merge_in_place(TreeLink* link, size_t size_above) {
    TreeLink node = *link;
    if (!absorb(node, &child(node, kLeft), &child(node, kRight))) return false;
    TreeLink left = child(node, kLeft), right = child(node, kRight);
    child(block_, kLeft) = left;
    child(block_, kRight) = right;
    return settle(link, size_above);
  }

  // Grows the block by `node`, and by its neighbour on the other side, which can only be in the subtree of
  // `node` that faces the block. False for an overlap.
  bool absorb(TreeLink node, TreeLink* left, TreeLink* right) {
    TreeLink merged = {block_.size + node.size, block_.node};
    if (node.end() == block_.start()) {
      merged.node = node.node;
      if (*right) {
        TreeLink& next = *descend_spine<kLeft>(right, 1);
        if (next.start() < block_.end()) return false;
        if (next.start() == block_.end()) {
          merged.size += next.size;
          next = child(next, kRight);
        }
      }
    } else if (node.start() != block_.end()) {
      return false;
    } else if (*left) {
      TreeLink& previous = *descend_spine<kRight>(left, 1);
      if (previous.end() > block_.start()) return false;
      if (previous.end() == block_.start()) {
        merged = {merged.size + previous.size, previous.node};
        previous = child(previous, kLeft);
      }
    }
    block_ = merged;
    return true;
  }

  // Puts the block, whose children are set, at `link`, or higher up if it has outgrown that place.
  bool settle(TreeLink* link, size_t size_above) {
    *link = block_;
    if (block_.size > kBlockUnit) block_.node->marker = kDirtyMarker;
    if (block_.size <= size_above) return true;

    link = &root_;
    while (link->size > block_.size) link = &child(*link, side_of(*link));
    Parts parts;
    for (TreeLink node = *link; node.node != block_.node; node = child(node, side_of(node)))
      parts.add(node, side_of(node));
    parts.close_with(block_);
    parts.hang_under(block_);
    *link = block_;
    return true;
  }

  TreeLink& root_;
  TreeLink block_;
};

}  // namespace

TreeLink* _tree_search(TreeLink& root, size_t need) { return descend_spine<kLeft>(&root, need); }

void _tree_take(TreeLink* link, size_t need) {
  TreeLink block = *link;
  size_t rest = block.size - need;
  if (rest == 0) {
    while (child(block, kLeft) && child(block, kRight)) link = _tree_delete(link, larger_side(block));
    *link = child(block, child(block, kLeft) ? kLeft : kRight);
    return;
  }
  while (child(block, larger_side(block)).size > rest) link = _tree_delete(link, larger_side(block));
  _HeapFreeNode old = *block.node;  // the remainder's node may cover the marker
  *link = {rest, at<_HeapFreeNode>(block.node, need)};
  child(*link, kLeft) = old.child[kLeft];
  child(*link, kRight) = old.child[kRight];
  if (rest > kBlockUnit) link->node->marker = old.marker;
}

[[gnu::flatten]] bool _tree_insert(TreeLink& root, TreeLink block) { return Insertion(root, block).run(); }

void _tree_merge(TreeLink* link, TreeLink middle, TreeLink lower, TreeLink upper) {
  while (middle ? max(lower.size, upper.size) > middle.size : lower && upper) {
    bool lower_first = lower.size >= upper.size;
    TreeLink& top = lower_first ? lower : upper;
    *link = top;
    link = &child(top, lower_first ? kRight : kLeft);
    top = *link;
  }
  if (middle) {
    child(middle, kLeft) = lower;
    child(middle, kRight) = upper;
  }
  *link = middle ? middle : lower ? lower : upper;
}

TreeLink* _tree_find(TreeLink& root, TreeLink block) {
  for (TreeLink* link = &root; link->size >= block.size;) {
    if (link->node == block.node) return link->size == block.size ? link : nullptr;
    link = &child(*link, block.start() < link->start() ? kLeft : kRight);
  }
  return nullptr;
}
