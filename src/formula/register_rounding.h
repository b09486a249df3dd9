// Rounding to Real6 without leaving the floating-point registers.
//
// RoundToReal6 (common/real6.h) takes the value apart in integer registers;
// moving an extended value between the x87 unit and the integer unit goes
// through memory and stalls, which dominates a chain of stored results. This
// gives the same results with floating-point operations only.
#pragma once
#include <cmath>

#include "common/real6.h"

namespace hillcast {

// Same results as RoundToReal6: nearest Real6, ties away from zero; a rounded
// magnitude below 2^-128 gives +0; 2^127 or more, an infinity or a NaN gives
// false and leaves *out alone.
//
// Veltkamp's split hi = (a - p) + p, p = (2^24 + 1) a, rounds a = |x| to the
// nearest value of 40 bits, a tie going either way. The same split with
// 2^23 + 1 tells whether a lies on the grid of 41 bits: a is a tie exactly
// when it does and hi != a. A tie that went towards zero (hi < a) takes the
// other candidate, hi + 2 (a - hi) = 2a - hi, which is exact. Both splits
// start from a, so they run side by side.
//
// The selections are written so that they compile to conditional moves: the
// conditions are data, not control flow.
[[nodiscard]] inline bool RoundToReal6Fast(Extended x, Extended* out) noexcept {
  const Extended a = std::fabs(x);
  const Extended p40 = a * 0x1.000001p24L;  // 2^24 + 1
  const Extended p41 = a * 0x1.000002p23L;  // 2^23 + 1
  const Extended hi = (a - p40) + p40;
  const bool on_41_bits = (a - p41) + p41 == a;
  const Extended away = (a + a) - hi;
  const Extended r = (on_41_bits & (hi < a)) ? away : hi;
  if (!(r < 0x1p127L)) return false;
  const Extended negated = -r;
  const Extended signed_r = x < 0.0L ? negated : r;
  *out = r < 0x1p-128L ? 0.0L : signed_r;
  return true;
}

}  // namespace hillcast
