#include "sampler/refine_band.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "common/break_signals.h"
#include "sampler/progress_figure.h"
#include "sampler/sample_height.h"
#include "sampler/vertex_normals.h"

namespace hillcast {
namespace {

int TrailingZeros(std::uint32_t v, int most) noexcept {
  if (v == 0) return most;
  return std::min(most, __builtin_ctz(v));
}

// The flatness test of a leaf from the heights of its nine samples (corners,
// edge midpoints and centre, y[z][x]): an edge midpoint departs from the
// mean of the edge's corners, or the centre from the mean of the four
// corners, by more than the threshold.
bool Departs(const Extended (&y)[3][3], Extended threshold) noexcept {
  const Extended departures[5] = {
      y[0][1] - (y[0][0] + y[0][2]) / 2, y[2][1] - (y[2][0] + y[2][2]) / 2,
      y[1][0] - (y[0][0] + y[2][0]) / 2, y[1][2] - (y[0][2] + y[2][2]) / 2,
      y[1][1] - (y[0][0] + y[0][2] + y[2][0] + y[2][2]) / 4};
  for (const Extended d : departures) {
    if (d > threshold || -d > threshold) return true;
  }
  return false;
}

// Whether two normals are more than 10 degrees apart (refine_grid.h): their
// dot product below cos(10 degrees) times their lengths.
constexpr Extended kCosMostTurn = 0.98480775301220805936674302458952L;

// a_squared and b_squared: their squared lengths. The square root is the
// test's dearest part: where the squares of both sides differ by far more
// than their rounding (a few units in the last place), they decide it alone,
// and the result is the root's.
constexpr Extended kCosMostTurnSquared = kCosMostTurn * kCosMostTurn;
constexpr Extended kSquaresMargin = 1e-12L;

bool Turns(const Vector3& a, const Vector3& b, Extended a_squared, Extended b_squared) noexcept {
  const Extended dot = a.x * b.x + a.y * b.y + a.z * b.z;
  const Extended lengths_squared = a_squared * b_squared;
  if (dot > 0) {
    const Extended bound = kCosMostTurnSquared * lengths_squared;
    if (dot * dot > bound * (1 + kSquaresMargin)) return false;
    if (dot * dot < bound * (1 - kSquaresMargin)) return true;
  }
  return dot < kCosMostTurn * std::sqrt(lengths_squared);
}

// Whether every normal lies within 4.9 degrees of the first: then no two are
// 10 degrees apart (the angles add up), far from where the rounding of Turns
// could decide otherwise, and the pairs need no test of their own. Most
// cells of a smooth surface are settled so, by one test a normal.
constexpr Extended kCosHalfTurnSquared = 0.992703949241745L;  // cos(4.9 degrees)^2

bool WithinHalfTurn(const Vector3* normals, const Extended* squares, int count) noexcept {
  if (count < 2) return true;
  const Vector3& first = normals[0];
  for (int i = 1; i < count; ++i) {
    const Vector3& n = normals[i];
    const Extended dot = first.x * n.x + first.y * n.y + first.z * n.z;
    if (!(dot > 0)) return false;
    if (!(dot * dot > kCosHalfTurnSquared * (squares[0] * squares[i]) * (1 + kSquaresMargin))) {
      return false;
    }
  }
  return true;
}

constexpr std::size_t kBytesInFlight = 8 << 20;  // as the plain sweep's bands
constexpr std::size_t kStoreChunk = 256;         // samples a block
constexpr std::uint64_t kNoKey = ~std::uint64_t{0};

}  // namespace

// A point's sample, kept while a row of trees may still meet it.
struct RefineBand::Sample {
  Extended x = 0, z = 0, y = 0;
  Vector3 normal;
  int failure = -1, normal_failure = -1;  // in the store's failures, or none
  bool undefined = false;                 // no height, or one outside the clip range
  bool has_normal = false;
  int named_row = -1;  // the last row that named it, and how
  FanRef ref;
};

// The samples of the points of one row of grid cells (z from the row's low
// edge up to, not including, its high edge): an open-addressed table of
// their keys over blocks that never move, reused row after row.
class RefineBand::PointStore {
 public:
  // The sample of the point, and whether it was not there yet.
  std::pair<Sample*, bool> Insert(UnitPoint p) {
    const std::uint64_t key = (static_cast<std::uint64_t>(p.x) << 32) | p.z;
    if (2 * (count_ + 1) > keys_.size()) Rehash(std::max<std::size_t>(256, 2 * keys_.size()));
    const std::size_t mask = keys_.size() - 1;
    for (std::size_t at = Hash(key, keys_.size());; at = (at + 1) & mask) {
      if (keys_[at] == key) return {&SampleOf(slots_[at]), false};
      if (keys_[at] != kNoKey) continue;
      keys_[at] = key;
      slots_[at] = static_cast<std::uint32_t>(count_);
      if (count_ / kStoreChunk >= blocks_.size()) {
        blocks_.push_back(std::make_unique<Sample[]>(kStoreChunk));
      }
      Sample& sample = SampleOf(count_++);
      sample = Sample{};
      return {&sample, true};
    }
  }
  void Clear() {
    std::fill(keys_.begin(), keys_.end(), kNoKey);
    count_ = 0;
    failures.clear();
  }
  void Reserve(std::size_t samples) {
    Rehash(std::max<std::size_t>(256, std::bit_ceil(2 * samples)));
    while (blocks_.size() * kStoreChunk < samples) {
      blocks_.push_back(std::make_unique<Sample[]>(kStoreChunk));
    }
  }

  std::vector<SampleFailure> failures;

 private:
  // The top bits of the product, which every bit of the key reaches.
  static std::size_t Hash(std::uint64_t key, std::size_t size) noexcept {
    const int bits = std::countr_zero(size);
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
  }
  Sample& SampleOf(std::size_t i) { return blocks_[i / kStoreChunk][i % kStoreChunk]; }
  void Rehash(std::size_t size) {
    if (size <= keys_.size()) return;
    std::vector<std::uint64_t> keys(size, kNoKey);
    std::vector<std::uint32_t> slots(size);
    const std::size_t mask = size - 1;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (keys_[i] == kNoKey) continue;
      std::size_t at = Hash(keys_[i], size);
      while (keys[at] != kNoKey) at = (at + 1) & mask;
      keys[at] = keys_[i];
      slots[at] = slots_[i];
    }
    keys_.swap(keys);
    slots_.swap(slots);
  }

  std::vector<std::uint64_t> keys_;
  std::vector<std::uint32_t> slots_;
  std::vector<std::unique_ptr<Sample[]>> blocks_;
  std::size_t count_ = 0;
};

RefineBand::RefineBand(const RefineBandSetup& setup, int first, int last, int depth, RowRoom)
    : BandRing(first, last, setup.sweep.grid.zs.cells(), depth),
      s_(setup.sweep),
      levels_(setup.levels),
      units_(2 << setup.levels),
      threshold_(setup.threshold),
      repeats_(setup.sweep.mesh.FanRepeatsPoints()),
      window_first_(std::max(0, first - 2)),
      window_last_(std::min(setup.sweep.grid.xs.cells(), last + 2)) {
  steps_x_.push_back(s_.grid.frame.XStep);
  steps_z_.push_back(s_.grid.frame.ZStep);
  for (int level = 1; level <= levels_ + 1; ++level) {
    Extended x = 0, z = 0;
    (void)RoundToReal6(steps_x_.back() / 2.0L, &x);
    (void)RoundToReal6(steps_z_.back() / 2.0L, &z);
    steps_x_.push_back(x);
    steps_z_.push_back(z);
  }
  for (int c = first; c < last; ++c) {
    column_shares_.push_back(ColumnShare(s_.grid.frame, s_.grid.xs.corners[c]));
  }
  const auto width = static_cast<std::size_t>(window_last_ - window_first_);
  for (auto& row : trees_) row.assign(width, RefineTree(levels_));
  // The band's share of the bytes in flight, however many rows that is.
  row_budget_ =
      std::max<std::size_t>(1, kBytesInFlight * static_cast<std::size_t>(last - first) /
                                   static_cast<std::size_t>(std::max(1, s_.grid.xs.cells())));
  SetByteBudget(row_budget_);
  for (auto& store : stores_) store = std::make_unique<PointStore>();
}

RefineBand::~RefineBand() = default;

// A plain cell names its four corners and its centre and writes two new
// points' texts.
int RefineBand::RingDepth(int columns, const MeshWriter& mesh) {
  const std::size_t cell = 2 * mesh.TypicalPointBytes() + 5 * sizeof(FanRef) + 16;
  const std::size_t row_bytes = static_cast<std::size_t>(columns) * cell;
  const std::size_t depth = kBytesInFlight / std::max<std::size_t>(row_bytes, 1);
  return static_cast<int>(std::clamp<std::size_t>(depth, kMinRingDepth, kMaxRingDepth));
}

void RefineBand::Reserve() {
  const auto width = static_cast<std::size_t>(last() - first());
  for (FanRow& row : ring()) {
    row.points.reserve(5 * width);
    row.leaves.reserve(width);
    row.cell_leaves.reserve(width);
    row.figures.reserve(width);
    row.text.reserve(2 * width * s_.mesh.MostPointBytes());
    row.right_edge.reserve(2);
    if (s_.outline) row.outline_points.reserve(2 * width);
  }
  const auto window = static_cast<std::size_t>(window_last_ - window_first_) + 1;
  for (auto& store : stores_) store->Reserve(4 * window);
}

RefineBand::PointStore& RefineBand::StoreOf(std::uint32_t z) {
  return *stores_[(z / static_cast<std::uint32_t>(units_)) % kRowsHeld];
}

Extended RefineBand::Position(const GridAxis& axis, std::uint32_t u) const {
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

RefineBand::Sample& RefineBand::SampleAt(UnitPoint p) {
  PointStore& store = StoreOf(p.z);
  auto [sample, fresh] = store.Insert(p);
  if (fresh) {
    sample->x = Position(s_.grid.xs, p.x);
    sample->z = Position(s_.grid.zs, p.z);
    if (const SampleFailure f = SampleHeight(s_.formula, sample->x, sample->z, &sample->y)) {
      // With holes a failure is drawn as a rim: one cut short by a stop is none.
      if (s_.holes && f.what == EvalFailure::kStopped) ThrowIfStopped();
      sample->failure = static_cast<int>(store.failures.size());
      store.failures.push_back(f);
      sample->undefined = true;
    } else {
      sample->undefined = s_.clip && (sample->y < s_.clip->low || sample->y > s_.clip->high);
    }
  }
  return *sample;
}

RefineBand::Sample& RefineBand::SlotAt(UnitPoint p) { return *StoreOf(p.z).Insert(p).first; }

SampleFailure RefineBand::FailureOf(UnitPoint p, int failure) {
  if (failure < 0) return {};
  return StoreOf(p.z).failures[static_cast<std::size_t>(failure)];
}

bool RefineBand::NormalAt(UnitPoint p, bool centre, Sample& sample) {
  if (!sample.has_normal) {
    const int most = levels_ + 1;
    int level = most - std::min(TrailingZeros(p.x, most), TrailingZeros(p.z, most));
    if (centre) --level;
    const SampleFailure f = ComputeVertexNormal(
        s_.formula, steps_x_[static_cast<std::size_t>(level)],
        steps_z_[static_cast<std::size_t>(level)], sample.x, sample.z, &sample.normal);
    if (f && s_.holes) {
      // With holes a point with a height is drawn, its normal taken as the
      // plain sweep takes it where a difference has no value.
      if (f.what == EvalFailure::kStopped) ThrowIfStopped();
      SurfaceNormal(Domain(level), sample.x, sample.z, sample.y, &sample.normal);
    } else if (f) {
      PointStore& store = StoreOf(p.z);
      sample.normal_failure = static_cast<int>(store.failures.size());
      store.failures.push_back(f);
    }
    sample.has_normal = true;
  }
  return sample.normal_failure < 0;
}

std::uint8_t RefineBand::EdgesOf(UnitPoint p) const noexcept {
  const auto x_end = static_cast<std::uint32_t>(s_.grid.xs.cells() * units_);
  const auto z_end = static_cast<std::uint32_t>(rows() * units_);
  return static_cast<std::uint8_t>(
      (p.z == 0 ? FanPoint::kLowZ : 0) | (p.x == x_end ? FanPoint::kHighX : 0) |
      (p.z == z_end ? FanPoint::kHighZ : 0) | (p.x == 0 ? FanPoint::kLowX : 0));
}

bool RefineBand::NotFlat(int column, int row, const RefineTree::Leaf& leaf) {
  const int span = units_ >> leaf.level, half = span / 2;
  Sample* samples[3][3];
  Extended y[3][3];
  int undefined = 0;
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      Sample& s = SampleAt(Global(column, row, leaf.x + i * half, leaf.z + j * half));
      samples[j][i] = &s;
      if (!s.undefined) {
        y[j][i] = s.y;
      } else if (!s_.holes) {
        return false;
      } else {
        ++undefined;
      }
    }
  }
  // With holes a leaf that meets the rim (samples with and without a value)
  // is split down to the finest cells, which are cut along it; one without
  // any value is left out whole, as the plain sweep leaves out such a cell,
  // instead of spending the finest cells on the region that has none.
  // Without holes a point without value stops the run when the leaf is
  // written.
  if (undefined == 9) return false;
  if (undefined > 0) return true;
  if (Departs(y, threshold_)) return true;
  // The normals of the corners and edge midpoints, which are written as
  // corners wherever they are written (a centre's waits for the split).
  Vector3 normals[8];
  Extended squares[8];  // their squared lengths
  int count = 0;
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      if (i == 1 && j == 1) continue;
      const UnitPoint p = Global(column, row, leaf.x + i * half, leaf.z + j * half);
      Sample& sample = *samples[j][i];
      if (!NormalAt(p, false, sample)) continue;
      const Vector3& n = sample.normal;
      normals[count] = n;
      squares[count++] = n.x * n.x + n.y * n.y + n.z * n.z;
    }
  }
  if (WithinHalfTurn(normals, squares, count)) return false;
  for (int a = 0; a < count; ++a) {
    for (int b = a + 1; b < count; ++b) {
      if (Turns(normals[a], normals[b], squares[a], squares[b])) return true;
    }
  }
  return false;
}

void RefineBand::GrowRow(int r) {
  std::vector<RefineTree>& row = Trees(r);
  for (int c = window_first_; c < window_last_; ++c) {
    ThrowIfStopped();
    RefineTree& tree = row[static_cast<std::size_t>(c - window_first_)];
    tree.Reset();
    tree.Grow([&](const RefineTree::Leaf& leaf) { return NotFlat(c, r, leaf); });
  }
}

// Sides in the order of a fan: low z, high x, high z, low x.
int RefineBand::FinestAcross(int r, int c, const RefineTree::Leaf& leaf, int side) {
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
  if (nr < window_low_ || nr > window_high_ || nc < window_first_ || nc >= window_last_) return -1;
  return Trees(nr)[static_cast<std::size_t>(nc - window_first_)].FinestIn(box);
}

// Splits the leaves of rows r to r + 2 that have a neighbour more than one
// level finer, until none has; row r - 1 is named already and stays. Rows r
// and r + 1 then have their trees of the whole grid: row r + 1's first
// splits, whose midpoints row r's fans take, may be forced from row r + 2.
void RefineBand::BalanceRows(int r) {
  for (bool changed = true; changed;) {
    changed = false;
    for (int row = r; row <= std::min(r + 2, rows() - 1); ++row) {
      for (int c = window_first_; c < window_last_; ++c) {
        RefineTree& tree = Trees(row)[static_cast<std::size_t>(c - window_first_)];
        leaves_.clear();
        tree.ForEachLeaf([&](const RefineTree::Leaf& leaf) { leaves_.push_back(leaf); });
        for (const RefineTree::Leaf& leaf : leaves_) {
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
int RefineBand::FanOf(int r, int c, const RefineTree::Leaf& leaf, std::array<UnitPoint, 9>* at) {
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

// Without holes a grid cell is written whole or, where one of its points
// has no value, not at all, as in the plain sweep (its heights and normals
// looked at in fan order); with holes each leaf that meets such a point is
// cut or left out on its own.
bool RefineBand::NameCell(int r, int c, FanRow& row) {
  fan_.clear();
  fans_.clear();
  std::array<UnitPoint, 9> at;
  const RefineTree& tree = Trees(r)[static_cast<std::size_t>(c - window_first_)];
  tree.ForEachLeaf([&](const RefineTree::Leaf& leaf) {
    const int n = FanOf(r, c, leaf, &at);
    for (int i = 0; i <= n; ++i) fan_.push_back({at[static_cast<std::size_t>(i)], nullptr});
    fans_.push_back({leaf, n});
  });
  for (auto& [p, sample] : fan_) sample = &SampleAt(p);
  if (!s_.holes) {
    std::size_t k = 0;
    for (const auto& [leaf, n] : fans_) {
      for (int i = 0; i <= n; ++i, ++k) {
        const UnitPoint p = fan_[k].first;
        Sample& sample = *fan_[k].second;
        SampleFailure failure = FailureOf(p, sample.failure);
        if (!failure && !NormalAt(p, i == n, sample)) failure = FailureOf(p, sample.normal_failure);
        if (failure) {
          row.stop_at = c - first();
          row.failure = failure;
          return false;
        }
      }
    }
  }
  const std::size_t leaves_before = row.leaves.size();
  std::size_t k = 0;
  for (const auto& [leaf, n] : fans_) {
    const std::size_t begin = k;
    k += static_cast<std::size_t>(n) + 1;
    bool whole = true;
    for (std::size_t i = begin; i < k && whole; ++i) whole = !fan_[i].second->undefined;
    if (!whole) {
      CutLeaf(r, c, leaf, row);
      continue;
    }
    for (std::size_t i = begin; i < k; ++i) {
      const bool centre = i + 1 == k;
      const auto [p, sample] = fan_[i];
      NormalAt(p, centre, *sample);
      Name(r, c, p, *sample, {sample->x, sample->y, sample->z}, sample->normal,
           centre ? PointRole::kCentre : PointRole::kCorner, row);
    }
    row.leaves.push_back({static_cast<std::uint8_t>(n), 0, 0});
  }
  row.cell_leaves.push_back(static_cast<int>(row.leaves.size() - leaves_before));
  return true;
}

// A finest leaf is cut as the plain sweep cuts a cell (CutFannedCell, at the
// finest step): a rim point on its edge is the one the leaf across finds
// there, bit for bit, and is named by the unit point halfway along the edge.
// A coarser leaf meets a point without value only where the balance split a
// leaf whose nine samples all had values, and a child's new point has none:
// it is left out, which leaves a gap in the rim but no crack (its
// neighbours' edges end there).
void RefineBand::CutLeaf(int r, int c, const RefineTree::Leaf& leaf, FanRow& row) {
  const int span = units_ >> leaf.level, half = span / 2;
  const int x = leaf.x, z = leaf.z;
  // In CutFannedCell's order: low left, low right, high left, high right, centre.
  const UnitPoint at[5] = {Global(c, r, x, z), Global(c, r, x + span, z), Global(c, r, x, z + span),
                           Global(c, r, x + span, z + span), Global(c, r, x + half, z + half)};
  Vector3 samples[5];
  for (int i = 0; i < 5; ++i) {
    const Sample& sample = SampleAt(at[i]);
    if (sample.undefined && !row.first_hole) row.first_hole = FailureOf(at[i], sample.failure);
    samples[i] = {sample.x, 0.0L, sample.z};
  }
  if (leaf.level < levels_) {
    ++row.left_out;
    return;
  }
  const CutCell cut = CutFannedCell(Domain(levels_), samples);
  if (cut.triangle_count == 0) {
    ++row.left_out;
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
  std::uint8_t place[kMostPoints] = {};
  std::uint8_t count = 0;
  for (int i = 0; i < 5 + cut.rim_count; ++i) {
    if (!used[i]) continue;
    if (i < 5) {
      Sample& sample = SampleAt(at[i]);
      NormalAt(at[i], i == 4, sample);
      Name(r, c, at[i], sample, {sample.x, sample.y, sample.z}, sample.normal,
           i == 4 ? PointRole::kCentre : PointRole::kCorner, row);
    } else {
      const int k = i - 5;
      const auto segment = static_cast<int>(cut.rim_segment[k]);
      if (segment < 4) {
        Name(r, c, edge_middle[segment], SlotAt(edge_middle[segment]), cut.rim[k],
             cut.rim_normal[k], PointRole::kRim, row);
      } else {
        NameOnce(r, c, cut.rim[k], cut.rim_normal[k], row);  // on a spoke: the leaf's own
      }
    }
    place[i] = count++;
  }
  for (int t = 0; t < cut.triangle_count; ++t) {
    FanTriangle triangle;
    for (int v = 0; v < 3; ++v) triangle[v] = place[cut.triangle[t][v]];
    row.cut_triangles.push_back(triangle);
  }
  const auto triangles = static_cast<std::uint8_t>(cut.triangle_count);
  row.leaves.push_back({0, count, triangles});
  ++row.cut;
  row.cut_triangle_count += triangles;
}

void RefineBand::AddText(int r, int c, const Vector3& v, const Vector3& n, PointRole role,
                         FanRow& row, FanRef* ref) {
  ref->text_begin = static_cast<std::uint32_t>(row.text.size());
  s_.mesh.AppendPointText(v, n, role, {c, r}, &row.text);
  ref->text_end = static_cast<std::uint32_t>(row.text.size());
}

void RefineBand::Name(int r, int c, UnitPoint p, Sample& slot, const Vector3& v, const Vector3& n,
                      PointRole role, FanRow& row) {
  if (slot.named_row == r) {
    FanRef again = slot.ref;
    again.first_use = false;
    row.points.push_back(again);
    return;
  }
  const auto units = static_cast<std::uint32_t>(units_);
  const std::uint32_t low = static_cast<std::uint32_t>(r) * units;
  const bool right_edge =
      last() < s_.grid.xs.cells() && p.x == static_cast<std::uint32_t>(last()) * units;
  FanRef ref;
  ref.edges = EdgesOf(p);
  if (first() > 0 && p.x == static_cast<std::uint32_t>(first()) * units) {
    ref.kind = FanRef::kLeft;
    ref.number = p.z - low;
  } else if (r > 0 && p.z == low && slot.named_row == r - 1) {
    ref.kind = FanRef::kAbove;  // named first on the high edge of the band's row before
    ref.number = slot.ref.number;
  } else if (r > 0 && p.z == low && right_edge) {
    ref.kind = FanRef::kLowRight;
  } else {
    ref.kind = FanRef::kNew;
    ref.number = row.new_points++;
  }
  // A point on the left edge or the low right corner may be the file's
  // first naming of it: the writer tells.
  if (ref.kind != FanRef::kAbove || repeats_) AddText(r, c, v, n, role, row, &ref);
  if (ref.kind != FanRef::kAbove) {
    row.heights.Include(v.y);
    if (s_.outline) row.outline_points.push_back(v);
  }
  slot.named_row = r;
  slot.ref = ref;
  if (right_edge) row.right_edge.push_back({p.z - low, ref});
  ref.first_use = ref.kind == FanRef::kNew;
  row.points.push_back(ref);
}

void RefineBand::NameOnce(int r, int c, const Vector3& v, const Vector3& n, FanRow& row) {
  FanRef ref;
  ref.number = row.new_points++;
  ref.first_use = true;
  AddText(r, c, v, n, PointRole::kRim, row, &ref);
  if (s_.outline) row.outline_points.push_back(v);
  row.heights.Include(v.y);
  row.points.push_back(ref);
}

// What the row's parts take, as allocated.
std::size_t RefineBand::RowBytes(const FanRow& row) const {
  return row.points.capacity() * sizeof(FanRef) + row.leaves.capacity() * sizeof(FanLeaf) +
         row.cut_triangles.capacity() * sizeof(FanTriangle) +
         (row.cell_leaves.capacity() + row.figures.capacity()) * sizeof(int) + row.text.capacity() +
         row.right_edge.capacity() * sizeof(row.right_edge[0]) +
         row.outline_points.capacity() * sizeof(Vector3);
}

bool RefineBand::ProduceRow(int r, FanRow& row) {
  // A slot that once held a row of many splits gives its room back rather
  // than keep it for every row after.
  if (RowBytes(row) > 2 * row_budget_) row = FanRow{};
  row.points.clear();
  row.leaves.clear();
  row.cut_triangles.clear();
  row.cell_leaves.clear();
  row.text.clear();
  row.new_points = 0;
  row.right_edge.clear();
  row.outline_points.clear();
  row.heights = {};
  row.figures.clear();
  row.left_out = row.cut = row.cut_triangle_count = 0;
  row.first_hole = {};
  row.stop_at = -1;
  row.failure = {};
  row.error = nullptr;
  if (r == 0) {
    GrowRow(0);
    if (rows() > 1) GrowRow(1);
  }
  if (r + 2 < rows()) {
    // The points below row r are never met again.
    if (r >= 1) stores_[static_cast<std::size_t>(r + 3) % kRowsHeld]->Clear();
    GrowRow(r + 2);
  }
  window_low_ = std::max(0, r - 1);
  window_high_ = std::min(r + 2, rows() - 1);
  BalanceRows(r);
  const Extended row_share = RowShare(s_.grid.frame, s_.grid.zs.corners[r]);
  for (int c = first(); c < last(); ++c) {
    ThrowIfStopped();
    if (!NameCell(r, c, row)) return false;
    row.figures.push_back(ProgressFigure(row_share, column_shares_[c - first()]));
    CountCell();
  }
  return true;
}

}  // namespace hillcast
