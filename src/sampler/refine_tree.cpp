/*
 * Splits and queries walk down from the root, working out each node's box on the way, as child_
 * stores only indices.
 */
#include "sampler/refine_tree.h"

#include <algorithm>

namespace hillcast {

int RefineTree::NewChildren() {
  const int first = static_cast<int>(child_.size());
  // This may move the array, so callers index child_ afresh afterwards.
  child_.insert(child_.end(), 4, -1);
  return first;
}

bool RefineTree::Split(const Leaf& leaf) {
  int node = 0;
  Leaf at{0, 0, 0};
  while (at.level < leaf.level) {
    const int first = child_[static_cast<std::size_t>(node)];
    if (first < 0) return false;
    const int half = Span(at.level + 1);
    // With levels_ 1, half is 2 at the root: a leaf at (2, 0) takes k = 1.
    const int k = (leaf.x >= at.x + half ? 1 : 0) + (leaf.z >= at.z + half ? 2 : 0);
    node = first + k;
    at = Child(at, k);
  }
  // A corner between this level's cells, or a node already split, is no leaf.
  if (at.x != leaf.x || at.z != leaf.z || child_[static_cast<std::size_t>(node)] >= 0) {
    return false;
  }
  const int first = NewChildren();
  child_[static_cast<std::size_t>(node)] = first;
  return true;
}

int RefineTree::FinestIn(int node, Leaf at, const UnitBox& box) const noexcept {
  const int span = Span(at.level);
  // Boxes that only touch give -1, which the max below ignores.
  if (box.x1 <= at.x || box.x0 >= at.x + span || box.z1 <= at.z || box.z0 >= at.z + span) {
    return -1;
  }
  const int first = child_[static_cast<std::size_t>(node)];
  if (first < 0) return at.level;
  int finest = -1;
  for (int k = 0; k < 4; ++k) finest = std::max(finest, FinestIn(first + k, Child(at, k), box));
  return finest;
}

}  // namespace hillcast
