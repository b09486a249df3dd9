// --decimals auto: the fewest decimals that draw the grid faithfully.
#pragma once
#include "common/real6.h"
#include "output/numbers/point_text.h"
#include "output/numbers/real_text.h"

namespace hillcast {

inline constexpr int kAutoDecimalsLow = 2, kAutoDecimalsHigh = kMaxDecimals;

// The fewest decimals d from 2 to kMaxDecimals (18) at which all three hold:
//  - coordinates: one unit of the last place, 10^-d, is at most a hundredth
//    of the smaller cell step, so no two samples of a cell fall together and
//    no triangle turns degenerate;
//  - normals: the rounding of the three written components, at most
//    sqrt(3)/2 x 10^-d in length, turns a normal by at most 0.1 degree. A
//    unit normal has length 1; a normal as computed has at least the length
//    of its y component, 4 x XStep x ZStep.
//  - heights: one unit of the last place is at most 1/2000 of the range of
//    the heights, as probed before anything is written, with a margin of
//    kHeightProbeMargin for what the probe missed (0: nothing to resolve),
//    so that a small surface keeps its shape and its colours;
//  - rims (with --holes or --clip): the rounding of a rim point's x and z,
//    at most sqrt(2)/2 x 10^-d, keeps it within 1/1000 of the smaller step
//    of the edge the cut found, as the cut promises.
// kMaxDecimals when no smaller d does. The steps are the stored, positive cell steps.
int AutoDecimals(Extended XStep, Extended ZStep, NormalLength normals,
                 Extended probed_height_range = 0, bool rims = false) noexcept;

// How close to the edge a written rim point stays, in steps.
inline constexpr Extended kRimStepFraction = 1000;

// The units of the last place the heights' range spans at least, and the
// margin on the probed range (which may see less than the whole range).
inline constexpr Extended kHeightLevels = 2000;
inline constexpr Extended kHeightProbeMargin = 4;

}  // namespace hillcast
