// The samples of one run of grid points: their record texts and failures.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sampler/grid_sweep.h"

namespace hillcast {

struct PointRow {
  // A point without value, by index: failures are rare, so they are listed
  // apart instead of taking room beside every point.
  struct Failure {
    int index;
    bool of_height;  // the sample's own height, else its normal
    SampleFailure failure;
  };

  std::string text;                 // the point texts, one after another, padded
  std::vector<std::uint32_t> ends;  // where the text of point i ends
  std::vector<Failure> failures;    // in increasing index
  HeightRange heights;              // of the points with a text

  // The failure of point i's height (of_height) or normal; none if it has a value.
  SampleFailure FailureOf(int i, bool of_height) const noexcept {
    for (const Failure& f : failures) {
      if (f.index == i && f.of_height == of_height) return f.failure;
    }
    return {};
  }
  std::string_view Text(int i) const noexcept {
    const std::uint32_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(text).substr(begin, ends[i] - begin);
  }
};

// Samples the points (xs[0], z) .. (xs[count - 1], z) with their normals,
// each written by the mesh format as a sample of the given role; the text
// is followed by kPointTextSlack padding bytes.
// The points are those of columns first_column on, on the given row (the
// row edge of corners, the row of cells of centres).
void SamplePoints(const SweepSetup& setup, const Extended* xs, int count, Extended z,
                  PointRole role, PointPlace first, PointRow* row);

}  // namespace hillcast
