// Where a sample has no value: the failing evaluation, its point and its part.
#pragma once
#include "common/real6.h"
#include "formula/evaluation.h"

namespace hillcast {

// Which evaluation of a grid point failed.
enum class FailingPart {
  kHeight,  // the height at the grid point itself
  kBeside,  // a point a tenth of a step beside it, where its normal is taken
  kNormal,  // a stored intermediate of its normal: the normal has no value
};

// Where the formula (or a stored intermediate) has no value.
struct SampleFailure {
  EvalFailure what = EvalFailure::kNone;
  Extended x = 0, z = 0;  // the point of the failing evaluation
  FailingPart part = FailingPart::kHeight;
  Extended grid_x = 0, grid_z = 0;  // for kBeside: the grid point
  explicit operator bool() const noexcept { return what != EvalFailure::kNone; }
};

}  // namespace hillcast
