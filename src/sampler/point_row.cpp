#include "sampler/point_row.h"

#include "common/break_signals.h"
#include "sampler/sample_height.h"
#include "sampler/vertex_normals.h"

namespace hillcast {

void StartPoints(PointRow* row) {
  row->text.clear();
  row->ends.clear();
  row->failures.clear();
  row->heights = {};
}

void SamplePoint(const SweepSetup& s, Extended x, Extended z, PointRole role, PointPlace place,
                 PointRow* row) {
  const GridFrame& g = s.grid.frame;
  const int i = static_cast<int>(row->ends.size());
  Vector3 vertex{x, 0.0L, z};
  Vector3 normal;
  // After a break signal the rest of the row is left unsampled, so that
  // the workers end at once; the writer stops before it uses such a row.
  if (PendingBreakSignal() != 0) {
    row->failures.push_back({i, true, {EvalFailure::kStopped, vertex.x, vertex.z}});
  } else if (const SampleFailure f = SampleHeight(s.formula, vertex.x, vertex.z, &vertex.y)) {
    // A cell stops at a failing height before it needs any normal.
    row->failures.push_back({i, true, f});
  } else if (const SampleFailure n =
                 ComputeVertexNormal(s.formula, g.XStep, g.ZStep, vertex.x, vertex.z, &normal)) {
    row->failures.push_back({i, false, n});
  } else {
    s.mesh.AppendPointText(vertex, normal, role, place, &row->text);
    row->heights.Include(vertex.y);
  }
  row->ends.push_back(static_cast<std::uint32_t>(row->text.size()));
}

void FinishPoints(PointRow* row) { row->text.append(kPointTextSlack, '\0'); }

}  // namespace hillcast
