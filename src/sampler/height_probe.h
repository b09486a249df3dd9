// A first look at the heights before anything is written: --decimals auto
// needs their range to choose decimals that resolve them.
#pragma once
#include <optional>

#include "common/real6.h"
#include "formula/compiled_formula.h"
#include "sampler/cut_cell.h"
#include "sampler/grid_plan.h"

namespace hillcast {

// At most this many corners along each axis are probed (the first and the
// last among them).
inline constexpr int kProbeCorners = 65;

// The range of the heights at up to kProbeCorners x kProbeCorners of the
// grid's own corners, spread evenly; points without value are passed over.
// Never more than the range of the heights the sweep will write; 0 when
// fewer than two heights differ. With a clip each height is taken within its
// range (one above HIGH as HIGH): the cut surface reaches the bound where
// the heights cross it, and the range drawn is the clip's, not the
// formula's. A few thousand evaluations, on the calling thread.
Extended ProbeHeightRange(const CompiledFormula& formula, const GridPlan& grid,
                          std::optional<HeightClip> clip = std::nullopt);

}  // namespace hillcast
