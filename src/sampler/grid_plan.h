// The positions the sweep visits. CellX and CellZ are accumulated (each
// advance adds the step to the stored value and stores the sum), so the
// positions are a cheap sequential prefix that can be laid out in advance.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/grid_frame.h"
#include "common/real6.h"

namespace hillcast {

struct GridAxis {
  // The low corner of every cell along the axis, in sweep order, followed by
  // the value one advance further: the high corner of the last cell.
  std::vector<Extended> corners;
  // low corner + half step of every cell: the centres.
  std::vector<Extended> centres;
  int cells() const noexcept { return static_cast<int>(centres.size()); }
};

// Lays out one axis: starts at low and advances by step while the position
// is below high - half (evaluated in extended precision at every test).
// Returns a message when the sweep could not end or a position has no Real6
// form. max_cells bounds the walk (an advance smaller than expected).
std::optional<std::string> PlanAxis(Extended low, Extended high, Extended step, Extended half,
                                    long max_cells, GridAxis* axis);

// The whole grid of a run, planned once.
struct GridPlan {
  GridFrame frame;
  GridAxis xs, zs;
  std::uint64_t cells() const noexcept {
    return static_cast<std::uint64_t>(xs.cells()) * static_cast<std::uint64_t>(zs.cells());
  }
};

// Puts the ranges in order, derives the steps and lays out both axes. The
// bounds are Real6 values as typed, in either order. Returns a one-line
// message when the grid cannot be swept: a step count below 1, a derived
// quantity without a Real6 form, an axis that cannot end.
std::optional<std::string> PlanGrid(Extended x1, Extended z1, Extended x2, Extended z2, int Xsteps,
                                    int Zsteps, GridPlan* plan);

}  // namespace hillcast
