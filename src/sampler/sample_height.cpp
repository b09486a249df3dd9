/*
 * Evaluates the formula at y = 0; a failure carries the sample's point and keeps the default part,
 * kHeight.
 */
#include "sampler/sample_height.h"

#include "formula/evaluator.h"

namespace hillcast {

SampleFailure SampleHeight(const CompiledFormula& formula, Extended x, Extended z, Extended* y) {
  const EvalFailure what = EvaluateFormula(formula, x, 0.0L, z, y);
  if (what == EvalFailure::kNone) return {};
  return {what, x, z};
}

}  // namespace hillcast
