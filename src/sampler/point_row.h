// The samples of one run of grid points: their record texts and failures.
#pragma once
#include <atomic>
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
    bool clipped = false;  // no failure: the height lies outside the clip range
  };

  std::string text;                 // the point texts, one after another, padded
  std::vector<std::uint32_t> ends;  // where the text of point i ends
  std::vector<Failure> failures;    // in increasing index
  HeightRange heights;              // of the points with a text
  OutlineRun outline;               // of the same, when the sweep gathers an outline

  // The failure of point i's height (of_height) or normal; none if it has a value.
  SampleFailure FailureOf(int i, bool of_height) const noexcept {
    for (const Failure& f : failures) {
      if (f.index == i && f.of_height == of_height && !f.clipped) return f.failure;
    }
    return {};
  }
  // Whether point i has no text: no value, or clipped.
  bool Undefined(int i) const noexcept {
    for (const Failure& f : failures) {
      if (f.index == i) return true;
    }
    return false;
  }
  std::string_view Text(int i) const noexcept {
    const std::uint32_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(text).substr(begin, ends[i] - begin);
  }
};

// Samples the points of the cells first .. first + width - 1 of row r, with
// their normals: the corners on the row's high edge (and on its low edge
// too when `low` is given), each written by the mesh format as a corner,
// and the centres. Column by column, so that the cells are
// complete one after another: `cells_sampled` counts each as it is. Every
// text is followed by kPointTextSlack padding bytes.
void SampleCellRow(const SweepSetup& setup, int first, int width, int r, PointRow* low,
                   PointRow* high, PointRow* centres, std::atomic<std::uint64_t>* cells_sampled);

}  // namespace hillcast
