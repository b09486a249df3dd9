// The cells of one grid cell once refined: a quadtree whose leaves are the
// cells written. Places inside the grid cell are counted in units of the
// finest centre spacing: a grid cell of a run with L levels spans
// P = 2^(L+1) units along each axis, so that every leaf, the finest too, has
// its centre and its edge midpoints on a unit.
#pragma once
#include <cstdint>
#include <vector>

namespace hillcast {

// A box of units [x0, x1) x [z0, z1) inside a grid cell.
struct UnitBox {
  int x0 = 0, z0 = 0, x1 = 0, z1 = 0;
};

class RefineTree {
 public:
  // A leaf of the tree at `level` (0 the grid cell itself) whose low corner
  // is at (x, z) units; it spans Span(level) units.
  struct Leaf {
    int level = 0, x = 0, z = 0;
  };

  explicit RefineTree(int levels) : levels_(levels) { Reset(); }
  void Reset() { child_.assign(1, -1); }

  int levels() const noexcept { return levels_; }
  int units() const noexcept { return 2 << levels_; }  // P
  int Span(int level) const noexcept { return units() >> level; }

  // Splits every leaf for which split(leaf) says so, recursively, down to
  // the finest level.
  template <typename F>
  void Grow(F split) {
    Grow(0, {0, 0, 0}, split);
  }
  // The finest level among the leaves that overlap the box (positive area),
  // or -1 when none does.
  int FinestIn(const UnitBox& box) const noexcept { return FinestIn(0, {0, 0, 0}, box); }
  // Every leaf, depth first (children in the order low x low z, high x low
  // z, low x high z, high x high z).
  template <typename F>
  void ForEachLeaf(F f) const {
    ForEachLeaf(0, {0, 0, 0}, f);
  }
  // Splits the leaf at `leaf` into four; false when it is no leaf.
  bool Split(const Leaf& leaf);
  std::size_t nodes() const noexcept { return child_.size(); }

 private:
  int NewChildren();
  Leaf Child(const Leaf& parent, int k) const noexcept {
    const int half = Span(parent.level + 1);
    return {parent.level + 1, parent.x + (k & 1) * half, parent.z + (k >> 1) * half};
  }
  template <typename F>
  void Grow(int node, Leaf at, F& split) {
    if (at.level >= levels_ || !split(at)) return;
    const int first = NewChildren();
    child_[static_cast<std::size_t>(node)] = first;
    for (int k = 0; k < 4; ++k) Grow(first + k, Child(at, k), split);
  }
  template <typename F>
  void ForEachLeaf(int node, Leaf at, F& f) const {
    const int first = child_[static_cast<std::size_t>(node)];
    if (first < 0) return f(at);
    for (int k = 0; k < 4; ++k) ForEachLeaf(first + k, Child(at, k), f);
  }
  int FinestIn(int node, Leaf at, const UnitBox& box) const noexcept;

  int levels_;
  std::vector<int> child_;  // per node the first of its four children, or -1
};

}  // namespace hillcast
