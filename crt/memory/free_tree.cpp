// The free tree's walks, and the operations that only minimising and giving back chunks use.
//
// This file is built without frame pointers, for the register that it gives the walks. A traceback reads
// frame pointers, so nothing here may call anything outside the tree.
#include "memory/free_tree.h"

namespace free_tree {

void* allocate(TreeLink& root, size_t need) {
  TreeLink* link = &root;
  TreeLink block = descend_spine<kLeft>(link, need);
  take(link, block, need);
  return block.node;
}

bool insert(TreeLink& root, TreeLink block) { return Insertion(root, block).run(); }

// Brings the last node of a run of equal sizes to the top of it. Gives the link at which the descent goes
// on, or null when that node touches the block.
TreeLink* Insertion::rebuild_run(TreeLink* link) {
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

// The end of split_at where the path meets a node that touches the block.
bool Insertion::split_at_neighbour(TreeLink* link, size_t size_above, TreeLink node, Parts& parts) {
  parts.close_with(node);
  if (!absorb(node, parts.attach[kLeft], parts.attach[kRight])) {
    _tree_merge(link, node, parts.root[kLeft], parts.root[kRight]);
    return false;
  }
  parts.hang_under(block_);
  return settle(link, size_above);
}

// The block moves up to the first link on its path that is not larger than it.
bool Insertion::lift_block() {
  TreeLink* link = &root_;
  while (link->size > block_.size) link = &child(*link, side_of(*link));
  Parts parts;
  for (TreeLink node = *link; node.node != block_.node; node = child(node, side_of(node)))
    parts.add(node, side_of(node));
  parts.close_with(block_);
  parts.hang_under(block_);
  *link = block_;
  return true;
}

}  // namespace free_tree

using free_tree::child;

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
