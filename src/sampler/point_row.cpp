#include "sampler/point_row.h"

#include "common/break_signals.h"
#include "sampler/cut_cell.h"
#include "sampler/sample_height.h"
#include "sampler/vertex_normals.h"

namespace hillcast {
namespace {

void StartPoints(PointRow* row) {
  row->text.clear();
  row->ends.clear();
  row->failures.clear();
  row->heights = {};
  row->outline.Clear();
}

// The point (x, z) with its normal as the run's next point, point i.
[[gnu::always_inline]] inline void SamplePoint(const SweepSetup& s, Extended x, Extended z,
                                               PointRole role, PointPlace place, int i,
                                               PointRow* row) {
  const GridFrame& g = s.grid.frame;
  Vector3 vertex{x, 0.0L, z};
  Vector3 normal;
  // After a break signal the rest of the row is left unsampled, so that
  // the workers end at once; the writer stops before it uses such a row.
  if (PendingBreakSignal() != 0) {
    row->failures.push_back({i, true, {EvalFailure::kStopped, vertex.x, vertex.z}});
  } else if (const SampleFailure f = SampleHeight(s.formula, vertex.x, vertex.z, &vertex.y)) {
    // A cell stops at a failing height before it needs any normal.
    row->failures.push_back({i, true, f});
  } else if (s.clip && (vertex.y < s.clip->low || vertex.y > s.clip->high)) {
    row->failures.push_back({i, true, {}, true});
  } else if (const SampleFailure n =
                 ComputeVertexNormal(s.formula, g.XStep, g.ZStep, vertex.x, vertex.z, &normal);
             n && (!s.holes || n.what == EvalFailure::kStopped)) {
    row->failures.push_back({i, false, n});
  } else {
    // With holes a point with a height is drawn: where its normal has no
    // central difference, one-sided differences stand in (SurfaceNormal),
    // and an axis without either is taken as flat.
    if (n)
      SurfaceNormal(CutDomain{s.formula, g.XStep, g.ZStep, s.clip, s.decimals}, vertex.x, vertex.z,
                    vertex.y, &normal);
    s.mesh.AppendPointText(vertex, normal, role, place, &row->text);
    row->heights.Include(vertex.y);
    if (s.outline) row->outline.Include(s.outline->places(), vertex.x, vertex.y, vertex.z);
  }
  row->ends.push_back(static_cast<std::uint32_t>(row->text.size()));
}

void FinishPoints(PointRow* row) { row->text.append(kPointTextSlack, '\0'); }

}  // namespace

void SampleCellRow(const SweepSetup& s, int first, int width, int r, PointRow* low, PointRow* high,
                   PointRow* centres, std::atomic<std::uint64_t>* cells_sampled) {
  const GridAxis& zs = s.grid.zs;
  const Extended* corner_x = s.grid.xs.corners.data() + first;
  const Extended* centre_x = s.grid.xs.centres.data() + first;
  if (low != nullptr) StartPoints(low);
  StartPoints(high);
  StartPoints(centres);
  for (int i = 0; i <= width; ++i) {
    const int column = first + i;
    if (low != nullptr) {
      SamplePoint(s, corner_x[i], zs.corners[r], PointRole::kCorner, {column, r}, i, low);
    }
    SamplePoint(s, corner_x[i], zs.corners[r + 1], PointRole::kCorner, {column, r + 1}, i, high);
    if (i == 0) continue;
    SamplePoint(s, centre_x[i - 1], zs.centres[r], PointRole::kCentre, {column - 1, r}, i - 1,
                centres);
    // The band's producer is its only writer.
    cells_sampled->store(cells_sampled->load(std::memory_order_relaxed) + 1,
                         std::memory_order_relaxed);
  }
  if (low != nullptr) FinishPoints(low);
  FinishPoints(high);
  FinishPoints(centres);
}

}  // namespace hillcast
