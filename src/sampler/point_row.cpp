#include "sampler/point_row.h"

#include "output/mesh_file.h"

namespace hillcast {

void SamplePoints(const SweepSetup& s, const Extended* xs, int count, Extended z, PointRow* row) {
  row->text.clear();
  row->ends.clear();
  row->height.assign(count, SampleFailure{});
  row->normal.assign(count, SampleFailure{});
  char text[kPointTextCapacity];
  for (int i = 0; i < count; ++i) {
    Vector3 vertex{xs[i], 0.0L, z};
    Vector3 normal;
    row->height[i] = SampleHeight(*s.formula, vertex.x, vertex.z, &vertex.y);
    // A cell stops at a failing height before it needs any normal.
    if (!row->height[i]) {
      row->normal[i] = ComputeVertexNormal(*s.formula, s.XStep, s.ZStep, vertex.x, vertex.z,
                                           &normal);
    }
    if (!row->height[i] && !row->normal[i]) {
      row->text.append(text, FormatPointText(vertex, normal, s.decimals, text));
    }
    row->ends.push_back(static_cast<std::uint32_t>(row->text.size()));
  }
}

}  // namespace hillcast
