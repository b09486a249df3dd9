// The normal at a sample: the cross product of the two central differences a
// tenth of a step to either side, scaled by 100 and not normalised.
#pragma once
#include "common/real6.h"
#include "common/vector3.h"
#include "formula/compiled_formula.h"
#include "sampler/sample_failure.h"

namespace hillcast {

// The normal at the stored sample (x, z); every intermediate is stored as a
// Real6 the moment it is formed. On failure *normal is left incomplete.
SampleFailure ComputeVertexNormal(const CompiledFormula& formula, Extended XStep, Extended ZStep,
                                  Extended x, Extended z, Vector3* normal);

}  // namespace hillcast
