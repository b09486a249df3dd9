// The text of a real number in the output files.
#pragma once
#include <cstddef>
#include <string>

#include "common/real6.h"

namespace hillcast {

// The most decimals a number of the output files is written with: as many as
// the 18 significant digits FormatReal keeps (--decimals, auto, the scene).
inline constexpr int kMaxDecimals = 18;
// Longest text FormatReal can produce, for any decimals in 0..kMaxDecimals.
inline constexpr std::size_t kRealTextCapacity = 64;

// Writes the text of v with `decimals` places into out (no terminating NUL)
// and returns its length: v is first reduced to 18 significant digits (ties to
// even), then rounded to `decimals` places with the first dropped digit
// deciding (ties away from zero); "-" for every negative v, even when the
// digits round to zero; integer digits past the 18th are written as "0";
// magnitudes of 10^36 and more take the 26-character scientific form
// (" d.ddddddddddddddddd" or "-d..." then "E+eeee"). With 0 decimals the text
// has no point ("10", "-0"); decimals outside 0..kMaxDecimals are clamped.
// NaN and infinities, which no caller produces, are written as "nan", "inf"
// and "-inf". Exact for every extended value, and fast for magnitudes below
// 10^16.
std::size_t FormatReal(Extended v, int decimals, char* out) noexcept;

// The text of v with `digits` significant digits (1 to 18), in plain
// decimals where they fit and as d.ddde±x otherwise (POV-Ray reads both): for
// the scene's own numbers, which must keep their value at any size. "0" for
// 0 and for what is not finite.
std::string SignificantText(Extended v, int digits);

}  // namespace hillcast
