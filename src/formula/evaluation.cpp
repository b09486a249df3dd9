/*
 * Turns a failure code into fixed words; the views point at string literals, so they stay valid
 * for the whole run.
 */
#include "formula/evaluation.h"

namespace hillcast {

std::string_view DescribeFailure(EvalFailure failure) noexcept {
  switch (failure) {
    case EvalFailure::kNone: return "";
    case EvalFailure::kDivisionByZero: return "division by zero";
    case EvalFailure::kNegativeExponentOfZero: return "negative exponent of zero";
    case EvalFailure::kSquareRootOfNegative: return "square root of a negative number";
    case EvalFailure::kLogarithmOfNonPositive: return "logarithm of zero or a negative number";
    case EvalFailure::kAngleTooLarge: return "angle too large";
    case EvalFailure::kResultTooLarge: return "result too large";
    case EvalFailure::kStopped: return "stopped";
  }
  // Reached only by a value that is no enumerator, such as a cast 200.
  return "";
}

}  // namespace hillcast
