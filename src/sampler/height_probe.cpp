/*
 * Estimates how far the surface's heights spread by sampling a thinned lattice of grid corners,
 * row by row, and subtracting the lowest height met from the highest.
 */
#include "sampler/height_probe.h"

#include <algorithm>
#include <vector>

#include "common/break_signals.h"
#include "sampler/sample_height.h"

namespace hillcast {
namespace {

// Indices 0..last, at most kProbeCorners of them, evenly spread.
std::vector<std::size_t> ProbeIndices(std::size_t last) {
  std::vector<std::size_t> at;
  const std::size_t count = std::min<std::size_t>(last + 1, kProbeCorners);
  for (std::size_t i = 0; i < count; ++i) {
    // Multiplying before dividing lands the last index exactly on the end: with last = 100 and 65
    // indices, i = 1 gives 1 and i = 64 gives 100. A single index would divide by zero.
    at.push_back(count == 1 ? 0 : i * last / (count - 1));
  }
  return at;
}

}  // namespace

Extended ProbeHeightRange(const CompiledFormula& formula, const GridPlan& grid,
                          std::optional<HeightClip> clip) {
  if (grid.xs.cells() == 0 || grid.zs.cells() == 0) return 0;
  HeightRange heights;
  for (const std::size_t k : ProbeIndices(grid.zs.corners.size() - 1)) {
    for (const std::size_t i : ProbeIndices(grid.xs.corners.size() - 1)) {
      if (PendingBreakSignal() != 0) return 0;  // the sweep stops at once anyway
      Extended y = 0;
      if (!SampleHeight(formula, grid.xs.corners[i], grid.zs.corners[k], &y)) {
        heights.Include(clip ? std::clamp(y, clip->low, clip->high) : y);
      }
    }
  }
  // Stays empty when no probed corner had a value.
  return heights.empty ? 0 : heights.highest - heights.lowest;
}

}  // namespace hillcast
