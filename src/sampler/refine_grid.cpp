#include "sampler/refine_grid.h"

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <vector>

#include "common/break_signals.h"
#include "sampler/band_crew.h"
#include "sampler/cut_cell.h"
#include "sampler/progress_figure.h"
#include "sampler/refine_band.h"
#include "sampler/sample_height.h"

namespace hillcast {
namespace {

constexpr int kProbePoints = 129;  // along each axis at most

// The height range of at most kProbePoints x kProbePoints of the grid's
// corners and of the centres of the cells whose low corner is among them;
// 0 where none has a value. The centres matter on a coarse grid: a narrow
// peak between four corners would otherwise leave the range a fraction of
// the surface's, and the tolerance that much finer than asked. With a clip
// each height is taken within its range, which is what the picture spans: a
// peak cut off at HIGH no longer makes the tolerance that much coarser.
Extended ProbeRange(const SweepSetup& s) {
  HeightRange range;
  const GridAxis& xs = s.grid.xs;
  const GridAxis& zs = s.grid.zs;
  const auto include = [&](Extended x, Extended z) {
    Extended y = 0;
    if (!SampleHeight(s.formula, x, z, &y)) {
      range.Include(s.clip ? std::clamp(y, s.clip->low, s.clip->high) : y);
    }
  };
  const int x_stride = std::max(1, (xs.cells() + kProbePoints - 2) / (kProbePoints - 1));
  const int z_stride = std::max(1, (zs.cells() + kProbePoints - 2) / (kProbePoints - 1));
  for (int j = 0;; j = std::min(j + z_stride, zs.cells())) {
    const auto row = static_cast<std::size_t>(j);
    for (int i = 0;; i = std::min(i + x_stride, xs.cells())) {
      const auto column = static_cast<std::size_t>(i);
      include(xs.corners[column], zs.corners[row]);
      if (i < xs.cells() && j < zs.cells()) include(xs.centres[column], zs.centres[row]);
      if (i == xs.cells()) break;
    }
    if (j == zs.cells()) break;
  }
  return range.empty ? 0 : range.highest - range.lowest;
}

constexpr std::uint64_t kUnnamed = ~std::uint64_t{0};

// The writer of the refined sweep: takes the bands' rows in sweep order and
// puts their fans into the file, numbering the points as they are first
// named.
class FanWriter {
 public:
  FanWriter(const SweepSetup& s, BandCrew<RefineBand>& crew, int units, OutputChannel& out,
            ProgressSink& progress)
      : s_(s), crew_(crew), out_(out), progress_(progress) {
    const std::size_t bands = crew.bands().size();
    edges_.assign(bands, std::vector<std::uint64_t>(static_cast<std::size_t>(units) + 1, kUnnamed));
    numbers_.resize(bands);
    numbers_above_.resize(bands);
  }

  // False when the sweep stops in row r.
  bool WriteRow(int r, RefineOutcome* outcome) {
    const std::function<void()> while_waiting = [&] { progress_.ShowFigureAhead(FigureAhead()); };
    // The low corner of an edge between bands is the high corner of the
    // row before's.
    for (auto& edge : edges_) {
      const std::uint64_t corner = r > 0 ? edge.back() : kUnnamed;
      std::fill(edge.begin(), edge.end(), kUnnamed);
      edge.front() = corner;
    }
    auto& bands = crew_.bands();
    for (std::size_t b = 0; b < bands.size(); ++b) {
      RefineBand& band = *bands[b];
      const FanRow* row = band.Await(r, while_waiting);
      if (row != nullptr && row->error) std::rethrow_exception(row->error);
      if (row == nullptr) return false;  // cannot happen: a band stops only at a failure
      if (!WriteBandRow(r, b, band, *row, outcome)) return false;
      band.Release();
    }
    return true;
  }

  const SampleFailure& first_hole() const noexcept { return first_hole_; }

 private:
  // The point's number, and whether the file names it here first.
  std::pair<std::uint64_t, bool> Number(std::size_t b, const FanRef& p) {
    std::uint64_t* known = nullptr;
    switch (p.kind) {
      case FanRef::kNew:
        if (p.first_use) {
          numbers_[b].push_back(next_index_);
          return {next_index_++, true};
        }
        return {numbers_[b][p.number], false};
      case FanRef::kAbove: return {numbers_above_[b][p.number], false};
      case FanRef::kLeft: known = &edges_[b][p.number]; break;
      case FanRef::kLowRight: known = &edges_[b + 1][0]; break;
    }
    if (*known != kUnnamed) return {*known, false};
    *known = next_index_;
    return {next_index_++, true};
  }

  bool WriteBandRow(int r, std::size_t b, const RefineBand& band, const FanRow& row,
                    RefineOutcome* outcome) {
    numbers_[b].clear();
    std::array<FanPoint, 5 + CutCell::kMaxRim> points;
    std::size_t at = 0, leaf = 0, triangle = 0;
    const auto columns = static_cast<std::uint64_t>(s_.grid.xs.cells());
    for (std::size_t c = 0; c < row.figures.size(); ++c) {
      ThrowIfStopped();
      for (int k = 0; k < row.cell_leaves[c]; ++k, ++leaf) {
        const FanLeaf& l = row.leaves[leaf];
        const std::size_t count = l.ring > 0 ? l.ring + 1u : l.points;
        for (std::size_t i = 0; i < count; ++i, ++at) {
          const FanRef& p = row.points[at];
          const auto [index, first_use] = Number(b, p);
          points[i] = {row.Text(p), index, first_use, p.edges};
        }
        if (l.ring > 0) {
          s_.mesh.WriteFan(out_, {points.data(), l.ring}, points[l.ring]);
          outcome->triangles += l.ring;
        } else {
          s_.mesh.WriteCutFan(out_, {points.data(), count},
                              {row.cut_triangles.data() + triangle, l.triangles});
          triangle += l.triangles;
          outcome->triangles += l.triangles;
        }
        out_.CheckOutput();
      }
      outcome->swept.cells += static_cast<std::uint64_t>(row.cell_leaves[c]);
      progress_.ShowFigure(row.figures[c], static_cast<std::uint64_t>(r) * columns +
                                               static_cast<std::uint64_t>(band.first()) + c + 1);
    }
    outcome->swept.left_out += row.left_out;
    outcome->swept.cut += row.cut;
    outcome->swept.cut_triangles += row.cut_triangle_count;
    if (!first_hole_) first_hole_ = row.first_hole;
    outcome->swept.heights.Include(row.heights);
    if (s_.outline) {
      for (const Vector3& p : row.outline_points) s_.outline->Include(p.x, p.y, p.z);
    }
    if (row.stop_at >= 0) {
      ThrowIfStopped();
      outcome->swept.failure = row.failure;
      return false;
    }
    // What the band to the right finds on the edge they share.
    for (const auto& [unit, p] : row.right_edge) {
      FanRef again = p;
      again.first_use = false;
      edges_[b + 1][unit] = Number(b, again).first;
    }
    numbers_above_[b].swap(numbers_[b]);
    return true;
  }

  // The figure the sweep shows once it has written as many cells as the
  // workers have finished so far: -1 before the first.
  int FigureAhead() {
    std::uint64_t done = 0;
    for (const auto& band : crew_.bands()) done += band->CellsSampled();
    return FigureAfterCells(s_.grid, done);
  }

  const SweepSetup& s_;
  BandCrew<RefineBand>& crew_;
  OutputChannel& out_;
  ProgressSink& progress_;
  // Per band, the numbers of the points named in the current row on its
  // left edge, by unit from the row's low edge (kUnnamed where none is).
  std::vector<std::vector<std::uint64_t>> edges_;
  // Per band, the numbers of its row's new points, and of its row before's.
  std::vector<std::vector<std::uint64_t>> numbers_, numbers_above_;
  std::uint64_t next_index_ = 0;
  SampleFailure first_hole_;  // of the first leaf left out or cut
};

}  // namespace

RefineOutcome RefineGrid(const SweepSetup& setup, const RefineSetup& refine, OutputChannel& out,
                         ProgressSink& progress) {
  RefineOutcome outcome;
  const int rows = setup.grid.zs.cells(), columns = setup.grid.xs.cells();
  progress.Begin(setup.grid.cells());
  if (columns == 0 || rows == 0) {
    for (int r = 0; r < rows; ++r) progress.EndRow();
    return outcome;
  }
  Extended threshold = refine.tolerance * ProbeRange(setup);
  if (!(threshold > 0)) threshold = refine.tolerance;
  const RefineBandSetup bands{setup, refine.levels, threshold};
  BandCrew<RefineBand> crew(bands, columns);
  FanWriter writer(setup, crew, 2 << refine.levels, out, progress);
  for (int r = 0; r < rows; ++r) {
    if (!writer.WriteRow(r, &outcome)) return outcome;
    progress.EndRow();
  }
  outcome.vertices = setup.mesh.FanVertices(outcome.triangles);
  // Nothing left to draw: the run ends as it would without holes.
  if (outcome.swept.cells == 0 && outcome.swept.left_out > 0) {
    outcome.swept.failure = writer.first_hole();
  }
  return outcome;
}

}  // namespace hillcast
