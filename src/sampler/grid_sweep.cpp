#include "sampler/grid_sweep.h"

#include <exception>
#include <vector>

#include "formula/register_rounding.h"
#include "sampler/sweep_band.h"

namespace hillcast {
namespace {

// The progress figure after the cell whose low corner is (cell_x, cell_z) is
// DonePercent, stored three times as it is built, then its integer part:
//   stored (cell_z - z1) / ZRange               the row's share, per row
//   + (cell_x - x1) / (Zsteps * XRange)         the column's, never stored
//   stored, times 100, stored.
// The figure stays far inside the Real6 range, so its stores cannot fail.
Extended RowShare(const GridFrame& g, Extended cell_z) noexcept {
  Extended share = 0;
  (void)RoundToReal6Fast((cell_z - g.z1) / g.ZRange, &share);
  return share;
}

Extended ColumnShare(const GridFrame& g, Extended cell_x) noexcept {
  return (cell_x - g.x1) / (static_cast<Extended>(g.Zsteps) * g.XRange);
}

int ProgressFigure(Extended row_share, Extended column_share) noexcept {
  Extended done = 0;
  (void)RoundToReal6Fast(row_share + column_share, &done);
  (void)RoundToReal6Fast(done * 100.0L, &done);
  return static_cast<int>(done);
}

// The five point texts of cell c (band-relative) of the band's row.
CellPoints Cell(const BandRow& row, int c, int column, int r) noexcept {
  return CellPoints{{row.low.Text(c), row.low.Text(c + 1), row.high.Text(c), row.high.Text(c + 1),
                     row.centres.Text(c)},
                    column,
                    r};
}

}  // namespace

SweepOutcome SweepGrid(const SweepSetup& s, OutputChannel& out, ProgressSink& progress) {
  SweepOutcome outcome;
  const GridFrame& g = s.grid.frame;
  const int rows = s.grid.zs.cells();
  const int columns = s.grid.xs.cells();
  progress.Begin(s.grid.cells());
  if (columns == 0 || rows == 0) {
    for (int r = 0; r < rows; ++r) progress.EndRow();
    return outcome;
  }
  std::vector<Extended> column_shares(columns);
  for (int c = 0; c < columns; ++c) column_shares[c] = ColumnShare(g, s.grid.xs.corners[c]);
  BandCrew crew(s, columns);
  SampleFailure first_hole;
  for (int r = 0; r < rows; ++r) {
    const Extended row_share = RowShare(g, s.grid.zs.corners[r]);
    for (auto& band : crew.bands()) {
      const BandRow* row = band->Await(r);
      if (row == nullptr) return outcome;  // cannot happen: a band stops only at a failure
      if (row->error) std::rethrow_exception(row->error);
      const int width = band->last() - band->first();
      const int stop = row->stop_at >= 0 ? row->stop_at : width;
      auto hole = row->holes.begin();
      for (int c = 0; c < stop; ++c) {
        if (hole != row->holes.end() && *hole == c) {
          s.mesh.SkipCell(out, Cell(*row, c, band->first() + c, r));
          ++hole;
          if (outcome.left_out++ == 0) first_hole = row->failure;
        } else {
          s.mesh.WriteCell(out, Cell(*row, c, band->first() + c, r));
          ++outcome.cells;
        }
        out.CheckOutput();
        progress.ShowFigure(ProgressFigure(row_share, column_shares[band->first() + c]),
                            outcome.cells + outcome.left_out);
      }
      if (row->stop_at >= 0) {
        outcome.failure = row->failure;
        return outcome;
      }
      outcome.heights.Include(row->low.heights);
      outcome.heights.Include(row->high.heights);
      outcome.heights.Include(row->centres.heights);
      band->Release();
    }
    progress.EndRow();
  }
  // Nothing left to draw: the run ends as it would without holes.
  if (outcome.cells == 0 && outcome.left_out > 0) outcome.failure = first_hole;
  return outcome;
}

}  // namespace hillcast
