// The progress figure after the cell whose low corner is (cell_x, cell_z) is
// DonePercent, stored three times as it is built, then its integer part:
//   stored (cell_z - z1) / ZRange               the row's share, per row
//   + (cell_x - x1) / (Zsteps * XRange)         the column's, never stored
//   stored, times 100, stored.
// The figure stays far inside the Real6 range, so its stores cannot fail.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/grid_frame.h"
#include "formula/register_rounding.h"
#include "sampler/grid_plan.h"

namespace hillcast {

inline Extended RowShare(const GridFrame& g, Extended cell_z) noexcept {
  Extended share = 0;
  (void)RoundToReal6Fast((cell_z - g.z1) / g.ZRange, &share);
  return share;
}

inline Extended ColumnShare(const GridFrame& g, Extended cell_x) noexcept {
  return (cell_x - g.x1) / (static_cast<Extended>(g.Zsteps) * g.XRange);
}

inline int ProgressFigure(Extended row_share, Extended column_share) noexcept {
  Extended done = 0;
  (void)RoundToReal6Fast(row_share + column_share, &done);
  (void)RoundToReal6Fast(done * 100.0L, &done);
  return static_cast<int>(done);
}

// The figure once `cells` cells are written in sweep order (the last of
// them the grid's last at most): -1 before the first.
inline int FigureAfterCells(const GridPlan& grid, std::uint64_t cells) noexcept {
  if (cells == 0) return -1;
  const std::uint64_t last = std::min(cells, grid.cells()) - 1;
  const auto columns = static_cast<std::uint64_t>(grid.xs.cells());
  const auto r = static_cast<std::size_t>(last / columns);
  const auto c = static_cast<std::size_t>(last % columns);
  return ProgressFigure(RowShare(grid.frame, grid.zs.corners[r]),
                        ColumnShare(grid.frame, grid.xs.corners[c]));
}

}  // namespace hillcast
