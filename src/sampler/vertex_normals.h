// The normal at a sample: the cross product of the two central differences a
// tenth of a step to either side, scaled by 100 and not normalised.
#pragma once
#include "common/vector3.h"
#include "formula/compiled_formula.h"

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

// The surface height f(x, 0, z) at a stored sample, or the failure.
SampleFailure SampleHeight(const CompiledFormula& formula, Extended x, Extended z, Extended* y);

// The normal at the stored sample (x, z); every intermediate is stored as a
// Real6 the moment it is formed. On failure *normal is left incomplete.
SampleFailure ComputeVertexNormal(const CompiledFormula& formula, Extended XStep, Extended ZStep,
                                  Extended x, Extended z, Vector3* normal);

}  // namespace hillcast
