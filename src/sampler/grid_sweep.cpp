#include "sampler/grid_sweep.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <string_view>
#include <vector>

#include "common/break_signals.h"
#include "sampler/band_crew.h"
#include "sampler/progress_figure.h"

namespace hillcast {
namespace {

// What the writer carries from band row to band row.
struct Tally {
  SweepOutcome* outcome;
  SurfaceOutline* outline;
  SampleFailure first_hole;

  // Counts cell c of the row, written or left out, and shows its figure.
  // A break signal stops the sweep here, after any cell.
  void Count(const BandRow& row, int c, bool hole, const CellCut* cut, ProgressSink& progress) {
    ThrowIfStopped();
    if (cut) {
      ++outcome->cut;
      outcome->cut_triangles += static_cast<std::uint64_t>(cut->triangle_count);
    }
    if (!hole) {
      ++outcome->cells;
    } else if (outcome->left_out++ == 0) {
      first_hole = row.failure;
    }
    progress.ShowFigure(row.figures[static_cast<std::size_t>(c)],
                        outcome->cells + outcome->left_out);
  }
  // Counts the row's cells, none of them left out, and shows their figures.
  void CountAll(const BandRow& row, ProgressSink& progress) {
    ThrowIfStopped();
    const std::uint64_t before = outcome->cells + outcome->left_out;
    outcome->cells += row.figures.size();
    progress.ShowFigures(row.figures, before);
  }
  // After the row's cells: false when the sweep stops in it.
  bool Close(const BandRow& row) {
    if (row.stop_at >= 0) {
      outcome->failure = row.failure;
      return false;
    }
    outcome->heights.Include(row.low.heights);
    outcome->heights.Include(row.high.heights);
    outcome->heights.Include(row.centres.heights);
    outcome->heights.Include(row.cut_heights);
    if (outline) {
      for (const PointRow* points : {&row.low, &row.high, &row.centres}) {
        outline->Include(points->outline);
      }
      for (const Vector3& p : row.rim_points) outline->Include(p.x, p.y, p.z);
    }
    return true;
  }
};

// The figure the sweep shows once it has written as many cells as the
// workers have sampled so far, in any band and row: -1 before the first.
int FigureAhead(const GridPlan& grid, BandCrew<Band>& crew) {
  std::uint64_t sampled = 0;
  for (const auto& band : crew.bands()) sampled += band->CellsSampled();
  return FigureAfterCells(grid, sampled);
}

// While the writer waits for a row, the sink hears how far the workers are.
const BandRow* AwaitRow(Band& band, int r, const std::function<void()>& while_waiting) {
  const BandRow* row = band.Await(r, while_waiting);
  if (row != nullptr && row->error) std::rethrow_exception(row->error);
  return row;  // nullptr cannot happen: a band stops only at a failure
}

// The rows of a format whose cells the workers put together: each grid row
// goes to the file in one gathered write of the bands' texts, then its
// figures are shown. The previous row's end is shown only once this row is
// ready, so that a wait for the workers finds the console's cursor behind
// the figure, as between cells. Returns false when the sweep stops here.
bool WriteFinishedRow(MeshWriter& mesh, BandCrew<Band>& crew, int r, OutputChannel& out,
                      ProgressSink& progress, const std::function<void()>& while_waiting,
                      Tally* tally) {
  std::vector<const BandRow*> rows;
  std::vector<std::string_view> texts;
  for (auto& band : crew.bands()) {
    const BandRow* row = AwaitRow(*band, r, while_waiting);
    if (row == nullptr) return false;
    rows.push_back(row);
    texts.push_back(row->CellText());
    if (row->stop_at >= 0) break;
  }
  // The row's texts go out first: a long write is a wait too.
  mesh.WriteCellTexts(out, texts);
  out.CheckOutput();
  if (r > 0) progress.EndRow();
  for (const BandRow* row : rows) {
    if (row->AllWhole()) {
      tally->CountAll(*row, progress);
    } else {
      row->ForEachCell([&](int c, bool left_out, const CellCut* cut) {
        tally->Count(*row, c, left_out, cut, progress);
      });
    }
    if (!tally->Close(*row)) return false;
  }
  for (auto& band : crew.bands()) band->Release();
  return true;
}

// The rows of a format that writes every cell itself, in sweep order.
bool WriteRowByCells(const SweepSetup& s, BandCrew<Band>& crew, int r, OutputChannel& out,
                     ProgressSink& progress, const std::function<void()>& while_waiting,
                     Tally* tally) {
  for (auto& band : crew.bands()) {
    const BandRow* row = AwaitRow(*band, r, while_waiting);
    if (row == nullptr) return false;
    row->ForEachCell([&](int c, bool left_out, const CellCut* cut) {
      const CellPoints cell = row->Cell(c, band->first() + c, r, cut);
      if (left_out) {
        s.mesh.SkipCell(out, cell);
      } else {
        s.mesh.WriteCell(out, cell);
      }
      out.CheckOutput();
      tally->Count(*row, c, left_out, cut, progress);
    });
    if (!tally->Close(*row)) return false;
    band->Release();
  }
  return true;
}

}  // namespace

SweepOutcome SweepGrid(const SweepSetup& s, OutputChannel& out, ProgressSink& progress) {
  SweepOutcome outcome;
  const int rows = s.grid.zs.cells();
  const int columns = s.grid.xs.cells();
  progress.Begin(s.grid.cells());
  if (columns == 0 || rows == 0) {
    for (int r = 0; r < rows; ++r) progress.EndRow();
    return outcome;
  }
  BandCrew<Band> crew(s, columns);
  Tally tally{&outcome, s.outline, {}};
  const std::function<void()> while_waiting = [&] {
    progress.ShowFigureAhead(FigureAhead(s.grid, crew));
  };
  const bool finished_by_workers = s.mesh.CellTextCapacity() > 0;
  for (int r = 0; r < rows; ++r) {
    if (!finished_by_workers) {
      if (!WriteRowByCells(s, crew, r, out, progress, while_waiting, &tally)) return outcome;
      progress.EndRow();
    } else if (!WriteFinishedRow(s.mesh, crew, r, out, progress, while_waiting, &tally)) {
      return outcome;
    }
  }
  if (finished_by_workers) progress.EndRow();
  // Nothing left to draw: the run ends as it would without holes.
  if (outcome.cells == 0 && outcome.left_out > 0) outcome.failure = tally.first_hole;
  return outcome;
}

}  // namespace hillcast
