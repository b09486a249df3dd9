// The workers of the refined sweep: each owns a band of columns and walks
// down the rows, growing the trees of its cells, balancing them and naming
// the points of their fans, so that the writer only puts the fans into the
// file in sweep order (sampler/refine_grid.h tells the rules).
//
// A band grows and balances two columns more on either side than it names,
// and two rows ahead of the row it names. What a leaf of level 2 or finer
// forces stays within half a grid cell of it, so a cell's tree follows from
// the trees grown in it and in the eight cells around it; but a fan also
// takes the midpoints of its neighbours' edges, and a neighbour's first
// split, which puts a midpoint on every one of its edges, may be forced from
// the cell beyond it. So a band's cells and the cells beside them are those
// of the whole grid. The points of a fan are numbered in the order the file
// first names them: a band row names a point first unless it lies on the
// band's left edge (named by the band to its left, in the same row) or on
// the row's low edge (named by the row before), for the neighbours across
// an edge name the same points on it (no T-junctions).
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "output/mesh_writer.h"
#include "sampler/band_ring.h"
#include "sampler/cut_cell.h"
#include "sampler/grid_sweep.h"
#include "sampler/refine_tree.h"

namespace hillcast {

// What every band of one refined sweep shares.
struct RefineBandSetup {
  const SweepSetup& sweep;
  int levels = 1;          // 1 to kMostRefineLevels
  Extended threshold = 0;  // a cell is split where a sample departs by more
};
inline const SweepSetup& SweepOf(const RefineBandSetup& s) noexcept { return s.sweep; }

// A point of a fan as the band names it: numbered among the points its
// band row names first (kNew), among those the band's row before named
// first (kAbove), or, where another band may have named it first, by its
// unit from the row's low edge along the band's left edge (kLeft) or as the
// low corner of its right edge (kLowRight), which the band to the right may
// have named in the row before.
struct FanRef {
  enum Kind : std::uint8_t { kNew, kAbove, kLeft, kLowRight };
  std::uint32_t number = 0;
  std::uint32_t text_begin = 0, text_end = 0;  // in the row's text; empty when not needed
  Kind kind = kNew;
  bool first_use = false;  // kNew: the file's first naming of the point
  std::uint8_t edges = 0;  // the grid's outer edges it lies on (FanPoint::Edge)
};

// A leaf written: a fan of `ring` points and its centre, or a cut leaf
// (ring 0) of `points` points and `triangles` triangles.
struct FanLeaf {
  std::uint8_t ring = 0, points = 0, triangles = 0;
};

// One row of one band: the fans of its cells, cell by cell and leaf by
// leaf, each its ring and then its centre.
struct FanRow {
  std::vector<FanRef> points;
  std::vector<FanLeaf> leaves;             // the leaves written, in order
  std::vector<FanTriangle> cut_triangles;  // of the cut leaves, in order
  std::vector<int> cell_leaves;            // per cell, its leaves written
  std::string text;                        // the points' texts
  std::uint32_t new_points = 0;            // kNew numbers given
  // The points named on the band's right edge: their unit from the row's
  // low edge, for the band to the right.
  std::vector<std::pair<std::uint32_t, FanRef>> right_edge;
  std::vector<Vector3> outline_points;  // the new points, when the sweep gathers an outline
  HeightRange heights;                  // of the points named
  // With holes: the leaves left out and cut, and the failure of the first
  // sample without value among their points.
  std::uint64_t left_out = 0, cut = 0, cut_triangle_count = 0;
  SampleFailure first_hole;
  std::vector<int> figures;  // the progress figure after each cell before stop_at
  int stop_at = -1;          // the first cell (band-relative) not written
  SampleFailure failure;     // why
  std::exception_ptr error;

  std::string_view Text(const FanRef& p) const noexcept {
    return std::string_view(text).substr(p.text_begin, p.text_end - p.text_begin);
  }
};

class RefineBand final : public BandRing<FanRow> {
 public:
  using Setup = RefineBandSetup;
  using Row = FanRow;
  // Where the surface bends, its cells split and cost many times a flat
  // cell: narrower bands, several a worker taken in turn, share such columns
  // among the workers. A band grows two columns more on either side, so bands
  // stay kMinBandColumns wide at least.
  static constexpr int kMostBandsPerWorker = 4, kMinBandColumns = 8;
  // Its trees, samples and rows grow with the splits (BandCrew).
  static constexpr bool kAllocatesWhileSampling = true;
  static int BandsPerWorker(int columns, int workers) {
    return std::clamp(columns / (std::max(workers, 1) * kMinBandColumns), 1, kMostBandsPerWorker);
  }
  // Its rows grow as they fill whatever `room` says: only Reserve takes
  // room ahead.
  RefineBand(const RefineBandSetup& setup, int first, int last, int depth,
             RowRoom room = RowRoom::kAhead);
  ~RefineBand() override;
  static int RingDepth(int columns, const MeshWriter& mesh);
  // Room for the rows of plain cells: a refined row takes more as it goes.
  void Reserve();

 private:
  struct Sample;
  class PointStore;
  // A point of the refined grid: its unit along x and along z over the
  // whole grid (grid cell c's units start at c x P).
  struct UnitPoint {
    std::uint32_t x = 0, z = 0;
  };

  bool ProduceRow(int r, FanRow& row) override;
  std::size_t RowBytes(const FanRow& row) const override;
  int units() const noexcept { return units_; }
  int rows() const noexcept { return s_.grid.zs.cells(); }
  std::vector<RefineTree>& Trees(int r) { return trees_[static_cast<std::size_t>(r) % kRowsHeld]; }
  PointStore& StoreOf(std::uint32_t z);
  Extended Position(const GridAxis& axis, std::uint32_t u) const;
  // The sample at p, its height taken on first sight.
  Sample& SampleAt(UnitPoint p);
  // Where a rim point's number is kept: the unit point halfway along its
  // edge, where no sample lies.
  Sample& SlotAt(UnitPoint p);
  bool NormalAt(UnitPoint p, bool centre, Sample& sample);
  SampleFailure FailureOf(UnitPoint p, int failure);
  // Where points are defined, and the normals' offsets, at a level.
  CutDomain Domain(int level) const {
    const auto l = static_cast<std::size_t>(level);
    return {s_.formula, steps_x_[l], steps_z_[l], s_.clip, s_.decimals};
  }
  UnitPoint Global(int column, int row, int x, int z) const noexcept {
    return {static_cast<std::uint32_t>(column * units_ + x),
            static_cast<std::uint32_t>(row * units_ + z)};
  }
  // The grid's outer edges p lies on (FanPoint::Edge).
  std::uint8_t EdgesOf(UnitPoint p) const noexcept;
  bool NotFlat(int column, int row, const RefineTree::Leaf& leaf);
  void GrowRow(int r);
  int FinestAcross(int r, int c, const RefineTree::Leaf& leaf, int side);
  void BalanceRows(int r);
  int FanOf(int r, int c, const RefineTree::Leaf& leaf, std::array<UnitPoint, 9>* at);
  // Names the points of cell c's leaves into the row: false, with the
  // row's stop set, when a point has no value (without holes).
  bool NameCell(int r, int c, FanRow& row);
  // A leaf that meets a point without value (with holes), cut or left out.
  void CutLeaf(int r, int c, const RefineTree::Leaf& leaf, FanRow& row);
  // Names the point at p (whose naming slot is `slot`) at v with normal n.
  void Name(int r, int c, UnitPoint p, Sample& slot, const Vector3& v, const Vector3& n,
            PointRole role, FanRow& row);
  // A point that no other leaf names (a rim point on a spoke).
  void NameOnce(int r, int c, const Vector3& v, const Vector3& n, FanRow& row);
  void AddText(int r, int c, const Vector3& v, const Vector3& n, PointRole role, FanRow& row,
               FanRef* ref);

  const SweepSetup& s_;
  const int levels_, units_;
  const Extended threshold_;
  const bool repeats_;                    // the format reads a point's text at every naming
  const int window_first_, window_last_;  // the columns grown: two more on either side
  std::size_t row_budget_ = 0;  // the bytes of its rows in flight (BandRing::SetByteBudget)
  std::vector<Extended> steps_x_, steps_z_;  // per level
  std::vector<Extended> column_shares_;      // of the band's columns, for the figures
  // The row named last, the row being named and the two after it.
  static constexpr std::size_t kRowsHeld = 4;
  std::array<std::vector<RefineTree>, kRowsHeld> trees_;
  std::array<std::unique_ptr<PointStore>, kRowsHeld> stores_;  // by row of the points' z
  int window_low_ = 0, window_high_ = 0;                       // the rows whose trees are held
  std::vector<std::pair<UnitPoint, Sample*>> fan_;             // one cell's fan points
  std::vector<std::pair<RefineTree::Leaf, int>> fans_;         // one cell's leaves and rings
  std::vector<RefineTree::Leaf> leaves_;
};

}  // namespace hillcast
