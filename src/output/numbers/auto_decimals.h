// --decimals auto: the fewest decimals that draw the grid faithfully.
#pragma once
#include "common/real6.h"
#include "output/numbers/point_text.h"
#include "output/numbers/real_text.h"

namespace hillcast {

inline constexpr int kAutoDecimalsLow = 2, kAutoDecimalsHigh = kMaxDecimals;

// The fewest decimals d from 2 to kMaxDecimals (18) at which both hold:
//  - coordinates: one unit of the last place, 10^-d, is at most a hundredth
//    of the smaller cell step, so no two samples of a cell fall together and
//    no triangle turns degenerate;
//  - normals: the rounding of the three written components, at most
//    sqrt(3)/2 x 10^-d in length, turns a normal by at most 0.1 degree. A
//    unit normal has length 1; a normal as computed has at least the length
//    of its y component, 4 x XStep x ZStep.
// kMaxDecimals when no smaller d does. The steps are the stored, positive cell steps.
int AutoDecimals(Extended XStep, Extended ZStep, NormalLength normals) noexcept;

}  // namespace hillcast
