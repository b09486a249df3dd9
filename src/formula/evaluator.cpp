// The value of a compiled formula at a point: the program runs over a fixed
// array of registers on the stack, in the tree array's order, so the first
// failure met is the one the level-by-level evaluation meets first.
#include <algorithm>

#include "formula/compiled_formula.h"
#include "formula/operations.h"

namespace hillcast {

using namespace operations_detail;

EvalFailure EvaluateFormula(const CompiledFormula& formula, Extended x, Extended y, Extended z,
                            Extended* result) noexcept {
  if (formula.LiteralFailure != EvalFailure::kNone) return formula.LiteralFailure;
  Extended reg[kMaxRegisters];
  reg[kRegisterX] = x;
  reg[kRegisterY] = y;
  reg[kRegisterZ] = z;
  std::copy(formula.Constants.begin(), formula.Constants.end(), reg + kFirstConstantRegister);
  for (const Instruction& in : formula.Program) {
    const Extended l = reg[in.left];
    const Extended r = reg[in.right];
    Extended* out = &reg[in.target];
    EvalFailure failure;
    switch (in.op) {
      case OpCode::kAdd: failure = Add(l, r, out); break;
      case OpCode::kSubtract: failure = Subtract(l, r, out); break;
      case OpCode::kMultiply: failure = Multiply(l, r, out); break;
      case OpCode::kDivide: failure = Divide(l, r, out); break;
      case OpCode::kPower: failure = RaisePower(l, r, out); break;
      case OpCode::kSine: failure = Sine(l, out); break;
      case OpCode::kCosine: failure = Cosine(l, out); break;
      case OpCode::kTangent: failure = Tangent(l, out); break;
      case OpCode::kSquareRoot: failure = SquareRoot(l, out); break;
      case OpCode::kLogarithm: failure = Logarithm(l, out); break;
      default: failure = EvalFailure::kNone; break;
    }
    if (failure != EvalFailure::kNone) return failure;
  }
  *result = reg[formula.ResultRegister];
  return EvalFailure::kNone;
}

std::string_view DescribeFailure(EvalFailure failure) noexcept {
  switch (failure) {
    case EvalFailure::kNone: return "";
    case EvalFailure::kDivisionByZero: return "division by zero";
    case EvalFailure::kNegativeExponentOfZero: return "negative exponent of zero";
    case EvalFailure::kSquareRootOfNegative: return "square root of a negative number";
    case EvalFailure::kLogarithmOfNonPositive: return "logarithm of zero or a negative number";
    case EvalFailure::kAngleTooLarge: return "angle too large";
    case EvalFailure::kResultTooLarge: return "result too large";
  }
  return "";
}

}  // namespace hillcast
