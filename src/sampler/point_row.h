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

// A run of points is sampled point by point, in the order of the grid's
// columns: StartPoints, SamplePoint for each, FinishPoints. Runs can so be
// sampled side by side, so that a row's cells are complete one after another.
void StartPoints(PointRow* row);
// Samples the point (x, z) with its normal, written by the mesh format as a
// sample of the given role at `place` (the row edge of corners, the row of
// cells of centres), as the run's next point.
void SamplePoint(const SweepSetup& setup, Extended x, Extended z, PointRole role, PointPlace place,
                 PointRow* row);
// Puts kPointTextSlack padding bytes behind the text.
void FinishPoints(PointRow* row);

}  // namespace hillcast
