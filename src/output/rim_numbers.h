// The numbers of the rim points of cut cells (--holes) in a format that
// numbers its points: a rim point on a cell's border edge is the same point
// as the neighbour's across that edge, which the cut finds bit for bit the
// same, so it is written once and numbered once. The numbers of the row's
// two horizontal edges and of its vertical edges are kept, by column, for
// the cells after it: memory stays flat.
#pragma once
#include <cstdint>
#include <vector>

#include "output/mesh_writer.h"

namespace hillcast {

class RimNumbers {
 public:
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};
  explicit RimNumbers(int columns)
      : low_(Columns(columns), kNone), high_(Columns(columns), kNone), across_(Columns(columns)) {}

  // The number of rim point k of the cut cell; a point that has none yet
  // gets new_number(k), which writes it.
  template <typename F>
  std::uint64_t Number(const CellPoints& cell, int k, F new_number) {
    Enter(cell.row);
    const auto c = static_cast<std::size_t>(cell.column);
    std::uint64_t* slot = nullptr;
    switch (cell.cut->rim_segment[k]) {
      case CellCut::kLowEdge: slot = &low_[c]; break;
      case CellCut::kHighEdge: slot = &high_[c]; break;
      case CellCut::kLeftEdge: slot = &across_[c].number; break;
      case CellCut::kRightEdge: slot = &across_[c + 1].number; break;
      default: return new_number(k);  // inside the cell: its own
    }
    if (slot == &across_[c].number || slot == &across_[c + 1].number) {
      Across& a = slot == &across_[c].number ? across_[c] : across_[c + 1];
      if (a.row != cell.row) a = {cell.row, kNone};
    }
    if (*slot == kNone) *slot = new_number(k);
    return *slot;
  }

 private:
  struct Across {
    int row = -1;
    std::uint64_t number = kNone;
  };
  static std::size_t Columns(int columns) { return static_cast<std::size_t>(columns) + 1; }
  // Rows come in order; the high edge of a row is the low edge of the next.
  void Enter(int row) {
    if (row == row_) return;
    if (row == row_ + 1) {
      low_.swap(high_);
    } else {
      low_.assign(low_.size(), kNone);
    }
    high_.assign(high_.size(), kNone);
    row_ = row;
  }

  std::vector<std::uint64_t> low_, high_;
  std::vector<Across> across_;
  int row_ = -1;
};

}  // namespace hillcast
