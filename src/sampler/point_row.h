// The samples of one run of grid points: their record texts and failures.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sampler/grid_sweep.h"

namespace hillcast {

struct PointRow {
  std::string text;                   // the point texts, one after another
  std::vector<std::uint32_t> ends;    // where the text of point i ends
  std::vector<SampleFailure> height;  // failure of the sample's own height
  std::vector<SampleFailure> normal;  // failure of its normal

  int size() const noexcept { return static_cast<int>(ends.size()); }
  std::string_view Text(int i) const noexcept {
    const std::uint32_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(text).substr(begin, ends[i] - begin);
  }
};

// Samples the points (xs[0], z) .. (xs[count - 1], z) with their normals.
void SamplePoints(const SweepSetup& setup, const Extended* xs, int count, Extended z,
                  PointRow* row);

}  // namespace hillcast
