// The evaluator: a compiled formula's value at a point.
#pragma once
#include "common/real6.h"
#include "formula/compiled_formula.h"
#include "formula/evaluation.h"

namespace hillcast {

// The value of the formula at (x, y, z), each a Real6 value (other values are
// taken as the nearest double). On success writes
// the Real6 result to *result and returns kNone; otherwise returns why the
// formula has no value there (the first failing node in evaluation order) and
// leaves *result alone. Thread-safe; allocates nothing.
EvalFailure EvaluateFormula(const CompiledFormula& formula, Extended x, Extended y, Extended z,
                            Extended* result) noexcept;

}  // namespace hillcast
