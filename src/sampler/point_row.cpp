#include "sampler/point_row.h"

#include "output/mesh_file.h"

namespace hillcast {

void SamplePoints(const SweepSetup& s, const Extended* xs, int count, Extended z,
                  std::string_view join, PointRow* row) {
  row->text.clear();
  row->ends.clear();
  row->failures.clear();
  char text[kPointTextCapacity];
  for (int i = 0; i < count; ++i) {
    Vector3 vertex{xs[i], 0.0L, z};
    Vector3 normal;
    // A cell stops at a failing height before it needs any normal.
    if (const SampleFailure f = SampleHeight(*s.formula, vertex.x, vertex.z, &vertex.y)) {
      row->failures.push_back({i, true, f});
    } else if (const SampleFailure g = ComputeVertexNormal(*s.formula, s.XStep, s.ZStep,
                                                           vertex.x, vertex.z, &normal)) {
      row->failures.push_back({i, false, g});
    } else {
      row->text.append(text, FormatPointText(vertex, normal, s.decimals, text));
      row->text += join;
    }
    row->ends.push_back(static_cast<std::uint32_t>(row->text.size()));
  }
  row->text.append(kTextChunk, '\0');
}

}  // namespace hillcast
