// The value of a compiled formula at a point: the program runs over a fixed
// array of registers on the stack, in the tree array's order, so the first
// failure met is the one the level-by-level evaluation meets first.
//
// The registers are doubles, which hold every Real6 value exactly. Sums,
// differences, products, quotients, square roots, sines, cosines and
// logarithms run in double precision and are stored as the extended operation
// would be (double_arithmetic.h); tangents and powers with an exponent that is
// not a small constant widen their operands to extended precision.
#include "formula/evaluator.h"

#include <algorithm>

#include "formula/double_arithmetic.h"
#include "formula/operations.h"
#include "formula/raise_power.h"

namespace hillcast {
namespace {

namespace da = double_arithmetic;

// One operation in extended precision, its Real6 result back as a double.
EvalFailure ApplyExtended(OpCode op, double left, double right, double* out) noexcept {
  using namespace operations_detail;
  const Extended l = left;
  Extended v = 0;
  EvalFailure failure = EvalFailure::kNone;
  switch (op) {
    case OpCode::kPower: failure = RaisePower(l, right, &v); break;
    case OpCode::kTangent: failure = Tangent(l, &v); break;
    default: break;
  }
  *out = static_cast<double>(v);  // exact: v is a Real6 value
  return failure;
}

}  // namespace

EvalFailure EvaluateFormula(const CompiledFormula& formula, Extended x, Extended y, Extended z,
                            Extended* result) noexcept {
  if (formula.literal_failure() != EvalFailure::kNone) return formula.literal_failure();
  double reg[kMaxRegisters];
  reg[kRegisterX] = static_cast<double>(x);
  reg[kRegisterY] = static_cast<double>(y);
  reg[kRegisterZ] = static_cast<double>(z);
  const std::vector<double>& constants = formula.constants();
  std::copy(constants.begin(), constants.end(), reg + kFirstConstantRegister);
  for (const Instruction& in : formula.schedule()) {
    const double l = reg[in.left];
    double* out = &reg[in.target];
    EvalFailure failure;
    switch (in.op) {
      case OpCode::kAdd: failure = da::Add(l, reg[in.right], out); break;
      case OpCode::kSubtract: failure = da::Subtract(l, reg[in.right], out); break;
      case OpCode::kMultiply: failure = da::Multiply(l, reg[in.right], out); break;
      case OpCode::kMultiplyExact: failure = da::MultiplyExact(l, reg[in.right], out); break;
      case OpCode::kDivide: failure = da::Divide(l, reg[in.right], out); break;
      case OpCode::kSquareRoot: failure = da::SquareRoot(l, out); break;
      case OpCode::kSine: failure = da::Sine(l, out); break;
      case OpCode::kCosine: failure = da::Cosine(l, out); break;
      case OpCode::kLogarithm: failure = da::Logarithm(l, out); break;
      case OpCode::kPowerByProducts: failure = da::PowerByProducts(l, in.right, out); break;
      default: failure = ApplyExtended(in.op, l, reg[in.right], out); break;  // "^", tan
    }
    if (failure != EvalFailure::kNone) return failure;
  }
  *result = reg[formula.result_register()];
  return EvalFailure::kNone;
}

}  // namespace hillcast
