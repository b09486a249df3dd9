// The surface height at a sample: the formula at (x, 0, z).
#pragma once
#include "common/real6.h"
#include "formula/compiled_formula.h"
#include "sampler/sample_failure.h"

namespace hillcast {

// The surface height f(x, 0, z) at a stored sample, or the failure.
SampleFailure SampleHeight(const CompiledFormula& formula, Extended x, Extended z, Extended* y);

}  // namespace hillcast
