#include "sampler/refine_grid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/break_signals.h"
#include "sampler/cut_cell.h"
#include "sampler/progress_figure.h"
#include "sampler/refine_tree.h"
#include "sampler/sample_height.h"
#include "sampler/vertex_normals.h"

namespace hillcast {
namespace {

// A grid point of the refined grid: its unit along x and along z over the
// whole grid (grid cell c's units start at c x P).
struct UnitPoint {
  std::uint32_t x = 0, z = 0;
  std::uint64_t key() const noexcept { return (static_cast<std::uint64_t>(x) << 32) | z; }
};

struct Sample {
  Extended x = 0, z = 0, y = 0;
  SampleFailure failure;   // of the height
  bool undefined = false;  // no height, or one outside the clip range
  bool has_normal = false;
  Vector3 normal;
  SampleFailure normal_failure;
};

constexpr int kProbePoints = 129;  // along each axis at most

// Whether two normals are more than 10 degrees apart (refine_grid.h): their
// dot product below cos(10 degrees) times their lengths.
constexpr Extended kCosMostTurn = 0.98480775301220805936674302458952L;

bool Turns(const Vector3& a, const Vector3& b) noexcept {
  const Extended dot = a.x * b.x + a.y * b.y + a.z * b.z;
  const Extended lengths =
      std::sqrt((a.x * a.x + a.y * a.y + a.z * a.z) * (b.x * b.x + b.y * b.y + b.z * b.z));
  return dot < kCosMostTurn * lengths;
}

int TrailingZeros(std::uint32_t v, int most) noexcept {
  if (v == 0) return most;
  return std::min(most, __builtin_ctz(v));
}

class RefinedSweep {
 public:
  RefinedSweep(const SweepSetup& s, const RefineSetup& r, OutputChannel& out,
               ProgressSink& progress)
      : s_(s), levels_(r.levels), units_(2 << r.levels), out_(out), progress_(progress) {
    steps_x_.push_back(s.grid.frame.XStep);
    steps_z_.push_back(s.grid.frame.ZStep);
    for (int level = 1; level <= levels_ + 1; ++level) {
      Extended x = 0, z = 0;
      (void)RoundToReal6(steps_x_.back() / 2.0L, &x);
      (void)RoundToReal6(steps_z_.back() / 2.0L, &z);
      steps_x_.push_back(x);
      steps_z_.push_back(z);
    }
    threshold_ = r.tolerance * ProbeRange();
    if (!(threshold_ > 0)) threshold_ = r.tolerance;
    for (auto& row : trees_) row.assign(static_cast<std::size_t>(columns()), RefineTree(levels_));
  }

  RefineOutcome Run();

 private:
  int columns() const noexcept { return s_.grid.xs.cells(); }
  int rows() const noexcept { return s_.grid.zs.cells(); }
  std::vector<RefineTree>& Trees(int r) { return trees_[static_cast<std::size_t>(r % 3)]; }

  Extended ProbeRange() const;
  // The position of unit u of a grid axis: the midpoints of midpoints.
  Extended Position(const GridAxis& axis, std::uint32_t u) const;
  Sample& SampleAt(UnitPoint p);
  bool NormalAt(UnitPoint p, bool centre, Sample& sample);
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
  std::uint8_t EdgesOf(UnitPoint p) const noexcept {
    const auto x_end = static_cast<std::uint32_t>(columns() * units_);
    const auto z_end = static_cast<std::uint32_t>(rows() * units_);
    return static_cast<std::uint8_t>(
        (p.z == 0 ? FanPoint::kLowZ : 0) | (p.x == x_end ? FanPoint::kHighX : 0) |
        (p.z == z_end ? FanPoint::kHighZ : 0) | (p.x == 0 ? FanPoint::kLowX : 0));
  }
  bool NotFlat(int column, int row, const RefineTree::Leaf& leaf);
  void GrowRow(int r);
  int FinestAcross(int r, int c, const RefineTree::Leaf& leaf, int side);
  void BalanceRows(int r);
  int FanOf(int r, int c, const RefineTree::Leaf& leaf, std::array<UnitPoint, 9>* at);
  // False when the row stops at a point without value.
  bool WriteRow(int r, RefineOutcome* outcome);
  // A leaf that meets a point without value (with holes), written cut or left out.
  void WriteCutLeaf(int c, int r, const RefineTree::Leaf& leaf, RefineOutcome* outcome);
  // The number of the point with this key among the points written, and
  // whether it is new.
  std::pair<std::uint64_t, bool> Number(std::unordered_map<std::uint64_t, std::uint64_t>& numbers,
                                        std::uint64_t key);
  void Include(const Vector3& p, RefineOutcome* outcome) const {
    outcome->swept.heights.Include(p.y);
    if (s_.outline) s_.outline->Include(p.x, p.y, p.z);
  }
  void Forget(std::uint32_t below_z);

  const SweepSetup& s_;
  const int levels_, units_;
  OutputChannel& out_;
  ProgressSink& progress_;
  std::vector<Extended> steps_x_, steps_z_;  // per level
  Extended threshold_ = 0;
  std::array<std::vector<RefineTree>, 3> trees_;
  std::unordered_map<std::uint64_t, Sample> samples_;
  std::unordered_map<std::uint64_t, std::uint64_t> indices_;  // of the points written
  // Of the rim points written on the finest cells' edges, by the unit point
  // halfway along the edge (where no sample lies).
  std::unordered_map<std::uint64_t, std::uint64_t> rim_indices_;
  SampleFailure first_hole_;  // of the first leaf left out or cut
  std::uint64_t next_index_ = 0;
  int window_low_ = 0, window_high_ = 0;  // the rows whose trees are held
};

Extended RefinedSweep::ProbeRange() const {
  HeightRange range;
  const GridAxis& xs = s_.grid.xs;
  const GridAxis& zs = s_.grid.zs;
  const int x_stride = std::max(1, (xs.cells() + kProbePoints - 2) / (kProbePoints - 1));
  const int z_stride = std::max(1, (zs.cells() + kProbePoints - 2) / (kProbePoints - 1));
  for (int j = 0;; j = std::min(j + z_stride, zs.cells())) {
    for (int i = 0;; i = std::min(i + x_stride, xs.cells())) {
      Extended y = 0;
      if (!SampleHeight(s_.formula, xs.corners[static_cast<std::size_t>(i)],
                        zs.corners[static_cast<std::size_t>(j)], &y)) {
        range.Include(y);
      }
      if (i == xs.cells()) break;
    }
    if (j == zs.cells()) break;
  }
  return range.empty ? 0 : range.highest - range.lowest;
}

Extended RefinedSweep::Position(const GridAxis& axis, std::uint32_t u) const {
  std::uint32_t cell = u / static_cast<std::uint32_t>(units_);
  std::uint32_t at = u % static_cast<std::uint32_t>(units_);
  if (cell == static_cast<std::uint32_t>(axis.cells())) --cell, at = units_;
  Extended low = axis.corners[cell], high = axis.corners[cell + 1];
  std::uint32_t a = 0, b = static_cast<std::uint32_t>(units_);
  if (at == a) return low;
  if (at == b) return high;
  for (;;) {
    const std::uint32_t m = (a + b) / 2;
    Extended mid = axis.centres[cell];
    if (b - a != static_cast<std::uint32_t>(units_)) (void)RoundToReal6((low + high) / 2.0L, &mid);
    if (at == m) return mid;
    if (at < m) {
      b = m, high = mid;
    } else {
      a = m, low = mid;
    }
  }
}

Sample& RefinedSweep::SampleAt(UnitPoint p) {
  auto [it, fresh] = samples_.try_emplace(p.key());
  Sample& sample = it->second;
  if (fresh) {
    sample.x = Position(s_.grid.xs, p.x);
    sample.z = Position(s_.grid.zs, p.z);
    sample.failure = SampleHeight(s_.formula, sample.x, sample.z, &sample.y);
    // With holes a failure is drawn as a rim: one cut short by a stop is none.
    if (s_.holes && sample.failure.what == EvalFailure::kStopped) ThrowIfStopped();
    sample.undefined =
        sample.failure || (s_.clip && (sample.y < s_.clip->low || sample.y > s_.clip->high));
  }
  return sample;
}

bool RefinedSweep::NormalAt(UnitPoint p, bool centre, Sample& sample) {
  if (!sample.has_normal) {
    const int most = levels_ + 1;
    int level = most - std::min(TrailingZeros(p.x, most), TrailingZeros(p.z, most));
    if (centre) --level;
    sample.normal_failure = ComputeVertexNormal(
        s_.formula, steps_x_[static_cast<std::size_t>(level)],
        steps_z_[static_cast<std::size_t>(level)], sample.x, sample.z, &sample.normal);
    // With holes a point with a height is drawn, its normal taken as the
    // plain sweep takes it where a difference has no value.
    if (s_.holes && sample.normal_failure) {
      if (sample.normal_failure.what == EvalFailure::kStopped) ThrowIfStopped();
      SurfaceNormal(Domain(level), sample.x, sample.z, sample.y, &sample.normal);
      sample.normal_failure = {};
    }
    sample.has_normal = true;
  }
  return !sample.normal_failure;
}

bool RefinedSweep::NotFlat(int column, int row, const RefineTree::Leaf& leaf) {
  const int span = units_ >> leaf.level, half = span / 2;
  Extended y[3][3];
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      const Sample& s = SampleAt(Global(column, row, leaf.x + i * half, leaf.z + j * half));
      // With holes a leaf that touches a point without value is split down
      // to the finest cells, which are cut along the rim; without, it is
      // written as it is and its points tell.
      if (s.undefined) return s_.holes;
      y[j][i] = s.y;
    }
  }
  const Extended departures[5] = {
      y[0][1] - (y[0][0] + y[0][2]) / 2, y[2][1] - (y[2][0] + y[2][2]) / 2,
      y[1][0] - (y[0][0] + y[2][0]) / 2, y[1][2] - (y[0][2] + y[2][2]) / 2,
      y[1][1] - (y[0][0] + y[0][2] + y[2][0] + y[2][2]) / 4};
  for (const Extended d : departures) {
    if (d > threshold_ || -d > threshold_) return true;
  }
  // The normals of the corners and edge midpoints, which are written as
  // corners wherever they are written (a centre's waits for the split).
  Vector3 normals[8];
  int count = 0;
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      if (i == 1 && j == 1) continue;
      const UnitPoint p = Global(column, row, leaf.x + i * half, leaf.z + j * half);
      Sample& sample = SampleAt(p);
      if (NormalAt(p, false, sample)) normals[count++] = sample.normal;
    }
  }
  for (int a = 0; a < count; ++a) {
    for (int b = a + 1; b < count; ++b) {
      if (Turns(normals[a], normals[b])) return true;
    }
  }
  return false;
}

void RefinedSweep::GrowRow(int r) {
  std::vector<RefineTree>& row = Trees(r);
  for (int c = 0; c < columns(); ++c) {
    ThrowIfStopped();
    RefineTree& tree = row[static_cast<std::size_t>(c)];
    tree.Reset();
    tree.Grow([&](const RefineTree::Leaf& leaf) { return NotFlat(c, r, leaf); });
  }
}

// Sides in the order of a fan: low z, high x, high z, low x.
int RefinedSweep::FinestAcross(int r, int c, const RefineTree::Leaf& leaf, int side) {
  const int span = units_ >> leaf.level, p = units_;
  const int x = leaf.x, z = leaf.z;
  int nr = r, nc = c;
  UnitBox box;
  switch (side) {
    case 0:
      box = {x, z - 1, x + span, z};
      if (z == 0) nr = r - 1, box.z0 = p - 1, box.z1 = p;
      break;
    case 1:
      box = {x + span, z, x + span + 1, z + span};
      if (x + span == p) nc = c + 1, box.x0 = 0, box.x1 = 1;
      break;
    case 2:
      box = {x, z + span, x + span, z + span + 1};
      if (z + span == p) nr = r + 1, box.z0 = 0, box.z1 = 1;
      break;
    default:
      box = {x - 1, z, x, z + span};
      if (x == 0) nc = c - 1, box.x0 = p - 1, box.x1 = p;
      break;
  }
  if (nr < window_low_ || nr > window_high_ || nc < 0 || nc >= columns()) return -1;
  return Trees(nr)[static_cast<std::size_t>(nc)].FinestIn(box);
}

// Splits the leaves of rows r and r + 1 that have a neighbour more than one
// level finer, until none has; row r - 1 is written already and stays.
void RefinedSweep::BalanceRows(int r) {
  std::vector<RefineTree::Leaf> leaves;
  for (bool changed = true; changed;) {
    changed = false;
    for (int row = r; row <= std::min(r + 1, rows() - 1); ++row) {
      for (int c = 0; c < columns(); ++c) {
        RefineTree& tree = Trees(row)[static_cast<std::size_t>(c)];
        leaves.clear();
        tree.ForEachLeaf([&](const RefineTree::Leaf& leaf) { leaves.push_back(leaf); });
        for (const RefineTree::Leaf& leaf : leaves) {
          for (int side = 0; side < 4; ++side) {
            if (FinestAcross(row, c, leaf, side) > leaf.level + 1) {
              tree.Split(leaf);
              changed = true;
              break;
            }
          }
        }
      }
    }
  }
}

// The points of a leaf's fan: the ring, then the centre.
int RefinedSweep::FanOf(int r, int c, const RefineTree::Leaf& leaf, std::array<UnitPoint, 9>* at) {
  const int span = units_ >> leaf.level, half = span / 2;
  const int x = leaf.x, z = leaf.z;
  const int corners[4][2] = {{x, z}, {x + span, z}, {x + span, z + span}, {x, z + span}};
  const int mids[4][2] = {{x + half, z}, {x + span, z + half}, {x + half, z + span}, {x, z + half}};
  int n = 0;
  for (int side = 0; side < 4; ++side) {
    (*at)[static_cast<std::size_t>(n++)] = Global(c, r, corners[side][0], corners[side][1]);
    if (FinestAcross(r, c, leaf, side) > leaf.level) {
      (*at)[static_cast<std::size_t>(n++)] = Global(c, r, mids[side][0], mids[side][1]);
    }
  }
  (*at)[static_cast<std::size_t>(n)] = Global(c, r, x + half, z + half);
  return n;
}

std::pair<std::uint64_t, bool> RefinedSweep::Number(
    std::unordered_map<std::uint64_t, std::uint64_t>& numbers, std::uint64_t key) {
  auto [index, fresh] = numbers.try_emplace(key, 0);
  if (fresh) index->second = next_index_++;
  return {index->second, fresh};
}

// Without holes a grid cell is written whole or, where one of its points
// has no value, not at all, as in the plain sweep; with holes each leaf
// that meets such a point is cut or left out on its own.
bool RefinedSweep::WriteRow(int r, RefineOutcome* outcome) {
  const GridFrame& frame = s_.grid.frame;
  const Extended row_share = RowShare(frame, s_.grid.zs.corners[static_cast<std::size_t>(r)]);
  std::array<std::string, 9> texts;
  std::array<FanPoint, 9> points;
  std::array<UnitPoint, 9> at;
  for (int c = 0; c < columns(); ++c) {
    ThrowIfStopped();
    const RefineTree& tree = Trees(r)[static_cast<std::size_t>(c)];
    SampleFailure failure;
    if (!s_.holes) {
      tree.ForEachLeaf([&](const RefineTree::Leaf& leaf) {
        const int n = FanOf(r, c, leaf, &at);
        for (int i = 0; i <= n && !failure; ++i) {
          Sample& sample = SampleAt(at[static_cast<std::size_t>(i)]);
          failure = sample.failure;
          if (!failure && !NormalAt(at[static_cast<std::size_t>(i)], i == n, sample)) {
            failure = sample.normal_failure;
          }
        }
      });
    }
    if (failure) {
      outcome->swept.failure = failure;
      return false;
    }
    tree.ForEachLeaf([&](const RefineTree::Leaf& leaf) {
      const int n = FanOf(r, c, leaf, &at);
      for (int i = 0; i <= n; ++i) {
        if (SampleAt(at[static_cast<std::size_t>(i)]).undefined) {
          return WriteCutLeaf(c, r, leaf, outcome);
        }
      }
      for (int i = 0; i <= n; ++i) {
        const bool centre = i == n;
        const UnitPoint p = at[static_cast<std::size_t>(i)];
        Sample& sample = SampleAt(p);
        NormalAt(p, centre, sample);
        std::string& text = texts[static_cast<std::size_t>(i)];
        text.clear();
        s_.mesh.AppendPointText({sample.x, sample.y, sample.z}, sample.normal,
                                centre ? PointRole::kCentre : PointRole::kCorner, {c, r}, &text);
        const auto [index, fresh] = Number(indices_, p.key());
        points[static_cast<std::size_t>(i)] = {text, index, fresh, EdgesOf(p)};
        Include({sample.x, sample.y, sample.z}, outcome);
      }
      s_.mesh.WriteFan(out_, {points.data(), static_cast<std::size_t>(n)},
                       points[static_cast<std::size_t>(n)]);
      out_.CheckOutput();
      ++outcome->swept.cells;
      outcome->triangles += static_cast<std::uint64_t>(n);
    });
    const Extended column_share =
        ColumnShare(frame, s_.grid.xs.corners[static_cast<std::size_t>(c)]);
    progress_.ShowFigure(ProgressFigure(row_share, column_share),
                         static_cast<std::uint64_t>(r) * static_cast<std::uint64_t>(columns()) +
                             static_cast<std::uint64_t>(c) + 1);
  }
  return true;
}

// A finest leaf is cut as the plain sweep cuts a cell (CutFannedCell, at the
// finest step): a rim point on its edge is the one the leaf across finds
// there, bit for bit, and is numbered once. A coarser leaf meets a point
// without value only where the balance split a leaf whose nine samples all
// had values, and a child's new point has none: it is left out, which
// leaves a gap in the rim but no crack (its neighbours' edges end there).
void RefinedSweep::WriteCutLeaf(int c, int r, const RefineTree::Leaf& leaf,
                                RefineOutcome* outcome) {
  const int span = units_ >> leaf.level, half = span / 2;
  const int x = leaf.x, z = leaf.z;
  // In CutFannedCell's order: low left, low right, high left, high right, centre.
  const UnitPoint at[5] = {Global(c, r, x, z), Global(c, r, x + span, z), Global(c, r, x, z + span),
                           Global(c, r, x + span, z + span), Global(c, r, x + half, z + half)};
  Vector3 samples[5];
  for (int i = 0; i < 5; ++i) {
    const Sample& sample = SampleAt(at[i]);
    if (sample.undefined && !first_hole_) first_hole_ = sample.failure;
    samples[i] = {sample.x, 0.0L, sample.z};
  }
  if (leaf.level < levels_) {
    ++outcome->swept.left_out;
    return;
  }
  const CutCell cut = CutFannedCell(Domain(levels_), samples);
  if (cut.triangle_count == 0) {
    ++outcome->swept.left_out;
    return;
  }
  // The unit point halfway along each border edge, in CutSegment's order.
  const UnitPoint edge_middle[4] = {Global(c, r, x + half, z), Global(c, r, x + span, z + half),
                                    Global(c, r, x + half, z + span), Global(c, r, x, z + half)};
  constexpr int kMostPoints = 5 + CutCell::kMaxRim;
  bool used[kMostPoints] = {};
  for (int t = 0; t < cut.triangle_count; ++t) {
    for (const std::uint8_t i : cut.triangle[t]) used[i] = true;
  }
  std::array<std::string, kMostPoints> texts;
  std::array<FanPoint, kMostPoints> points;
  std::uint8_t place[kMostPoints] = {};
  std::size_t count = 0;
  for (int i = 0; i < 5 + cut.rim_count; ++i) {
    if (!used[i]) continue;
    std::string& text = texts[count];
    std::pair<std::uint64_t, bool> number;
    if (i < 5) {
      Sample& sample = SampleAt(at[i]);
      NormalAt(at[i], i == 4, sample);
      const Vector3 p{sample.x, sample.y, sample.z};
      s_.mesh.AppendPointText(p, sample.normal, i == 4 ? PointRole::kCentre : PointRole::kCorner,
                              {c, r}, &text);
      number = Number(indices_, at[i].key());
      Include(p, outcome);
    } else {
      const int k = i - 5;
      s_.mesh.AppendPointText(cut.rim[k], cut.rim_normal[k], PointRole::kRim, {c, r}, &text);
      const auto segment = static_cast<int>(cut.rim_segment[k]);
      if (segment < 4) {
        number = Number(rim_indices_, edge_middle[segment].key());
      } else {
        number = {next_index_++, true};  // on a spoke: the leaf's own
      }
      Include(cut.rim[k], outcome);
    }
    points[count] = {text, number.first, number.second};
    place[i] = static_cast<std::uint8_t>(count++);
  }
  std::array<FanTriangle, CutCell::kMaxTriangles> triangles;
  for (int t = 0; t < cut.triangle_count; ++t) {
    for (int v = 0; v < 3; ++v) triangles[t][v] = place[cut.triangle[t][v]];
  }
  const auto triangle_count = static_cast<std::size_t>(cut.triangle_count);
  s_.mesh.WriteCutFan(out_, {points.data(), count}, {triangles.data(), triangle_count});
  out_.CheckOutput();
  ++outcome->swept.cells;
  ++outcome->swept.cut;
  outcome->swept.cut_triangles += triangle_count;
  outcome->triangles += triangle_count;
}

// The points below a row edge are never met again.
void RefinedSweep::Forget(std::uint32_t below_z) {
  std::erase_if(samples_, [&](const auto& entry) {
    return static_cast<std::uint32_t>(entry.first) < below_z;
  });
  for (auto* numbers : {&indices_, &rim_indices_}) {
    std::erase_if(*numbers, [&](const auto& entry) {
      return static_cast<std::uint32_t>(entry.first) < below_z;
    });
  }
}

RefineOutcome RefinedSweep::Run() {
  RefineOutcome outcome;
  progress_.Begin(s_.grid.cells());
  if (columns() == 0 || rows() == 0) {
    for (int r = 0; r < rows(); ++r) progress_.EndRow();
    return outcome;
  }
  GrowRow(0);
  for (int r = 0; r < rows(); ++r) {
    if (r + 1 < rows()) GrowRow(r + 1);
    window_low_ = std::max(0, r - 1);
    window_high_ = std::min(r + 1, rows() - 1);
    BalanceRows(r);
    if (!WriteRow(r, &outcome)) return outcome;
    progress_.EndRow();
    Forget(static_cast<std::uint32_t>((r + 1) * units_));
  }
  outcome.vertices = s_.mesh.FanVertices(outcome.triangles);
  // Nothing left to draw: the run ends as it would without holes.
  if (outcome.swept.cells == 0 && outcome.swept.left_out > 0) {
    outcome.swept.failure = first_hole_;
  }
  return outcome;
}

}  // namespace

RefineOutcome RefineGrid(const SweepSetup& setup, const RefineSetup& refine, OutputChannel& out,
                         ProgressSink& progress) {
  return RefinedSweep(setup, refine, out, progress).Run();
}

}  // namespace hillcast
