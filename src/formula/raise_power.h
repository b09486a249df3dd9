// The power rule behind "^": repeated products, each rounded to Real6, taken
// many at a time where the outcome of a stretch is known without them.
#pragma once
#include <cstdint>

#include "common/real6.h"
#include "formula/evaluation.h"

namespace hillcast {

// base^exponent as repeated multiplication: n = trunc(exponent) as int32
// (|exponent| >= 2^31 gives -2^31), k = |n|, k - 1 products each rounded to
// Real6, then 1 / acc, 1 or acc by the sign of exponent. Same results as that
// loop, without running it where the outcome is already decided.
EvalFailure RaisePower(Extended base, Extended exponent, Extended* result) noexcept;

// acc times base, n times, each product rounded to Real6 (acc and base
// positive, acc a Real6): RaisePower's products, from any acc. A break
// signal pending gives kStopped.
EvalFailure MultiplyRounded(Extended acc, Extended base, std::uint32_t n,
                            Extended* result) noexcept;

// k = |n| for n = trunc(exponent) as a signed 32-bit integer, where a magnitude
// of 2^31 or more (or no number at all) gives n = -2^31, k = 2^31.
std::uint32_t PowerCount(Extended exponent) noexcept;

}  // namespace hillcast
