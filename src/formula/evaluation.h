// What an evaluation gives: a value, or the reason the formula has none.
#pragma once
#include <cstdint>
#include <string_view>

namespace hillcast {

enum class EvalFailure : std::uint8_t {
  kNone = 0,
  kDivisionByZero,          // "/" with right = 0
  kNegativeExponentOfZero,  // "^" with a negative exponent and acc = 0
  kSquareRootOfNegative,
  kLogarithmOfNonPositive,
  kAngleTooLarge,   // |argument| >= 2^63 for sin, cos, tan
  kResultTooLarge,  // rounds to 2^127 or more when stored
  kStopped,         // cut short by a break signal: no value, and no fault of the formula
};

// "division by zero", "negative exponent of zero", "square root of a negative
// number", "logarithm of zero or a negative number", "angle too large",
// "result too large", "stopped"; "" for kNone.
std::string_view DescribeFailure(EvalFailure failure) noexcept;

}  // namespace hillcast
