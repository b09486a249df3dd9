#include "sampler/grid_sweep.h"

#include <exception>
#include <vector>

#include "formula/register_rounding.h"
#include "sampler/cell_text.h"
#include "sampler/sweep_band.h"

namespace hillcast {
namespace {

// The progress figure after the cell whose low corner is (cell_x, cell_z) is
// DonePercent, stored three times as it is built, then its integer part:
//   stored (cell_z - z1) / ZRange               the row's share, per row
//   + (cell_x - x1) / (Zsteps * XRange)         the column's, never stored
//   stored, times 100, stored.
// The figure stays far inside the Real6 range, so its stores cannot fail.
Extended RowShare(const SweepSetup& s, Extended cell_z) noexcept {
  Extended share = 0;
  (void)RoundToReal6Fast((cell_z - s.z1) / s.ZRange, &share);
  return share;
}

Extended ColumnShare(const SweepSetup& s, Extended cell_x) noexcept {
  return (cell_x - s.x1) / (static_cast<Extended>(s.Zsteps) * s.XRange);
}

int ProgressFigure(Extended row_share, Extended column_share) noexcept {
  Extended done = 0;
  (void)RoundToReal6Fast(row_share + column_share, &done);
  (void)RoundToReal6Fast(done * 100.0L, &done);
  return static_cast<int>(done);
}

}  // namespace

SweepOutcome SweepGrid(const SweepSetup& s, OutputChannel& out, ProgressSink& progress) {
  SweepOutcome outcome;
  const int rows = s.zs->cells();
  const int columns = s.xs->cells();
  progress.Begin(static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(columns));
  if (columns == 0 || rows == 0) {
    for (int r = 0; r < rows; ++r) progress.EndRow();
    return outcome;
  }
  std::vector<Extended> column_shares(columns);
  for (int c = 0; c < columns; ++c) column_shares[c] = ColumnShare(s, s.xs->corners[c]);
  BandCrew crew(s, columns);
  for (int r = 0; r < rows; ++r) {
    const Extended row_share = RowShare(s, s.zs->corners[r]);
    for (auto& band : crew.bands()) {
      const BandRow* row = band->Await(r);
      if (row == nullptr) return outcome;  // cannot happen: a band stops only at a failure
      if (row->error) std::rethrow_exception(row->error);
      const int width = band->last() - band->first();
      const int stop = row->stop_at >= 0 ? row->stop_at : width;
      for (int c = 0; c < stop; ++c) {
        AppendCell(out, *row, c);
        out.CheckOutput();
        ++outcome.cells;
        progress.ShowFigure(ProgressFigure(row_share, column_shares[band->first() + c]),
                            outcome.cells);
      }
      if (row->stop_at >= 0) {
        outcome.failure = row->failure;
        return outcome;
      }
      band->Release();
    }
    progress.EndRow();
  }
  return outcome;
}

}  // namespace hillcast
