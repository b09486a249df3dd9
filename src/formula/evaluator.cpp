// The value of a compiled formula at a point: the program runs over a fixed
// array of registers on the stack, in the tree array's order, so the first
// failure met is the one the level-by-level evaluation meets first.
//
// Sums, differences and products run on the values taken apart, in integer
// arithmetic (real6_arithmetic.h); the other operations widen their operand
// to extended precision and round the result with RoundToReal6Fast.

#include <algorithm>

#include "formula/compiled_formula.h"
#include "formula/operations.h"

namespace hillcast {
namespace {

using namespace operations_detail;
namespace ra = real6_arithmetic;

Extended Widen(const Real6Parts& p) noexcept { return ra::ToDouble(p); }

Real6Parts Narrow(Extended real6) noexcept {
  return ra::FromDouble(static_cast<double>(real6));  // exact for a Real6 value
}

bool PowerByProducts(const Real6Parts& base, unsigned k, Real6Parts* out) noexcept {
  Real6Parts acc = base;
  for (unsigned i = 1; i < k; ++i)
    if (!ra::Multiply(acc, base, &acc)) return false;
  *out = acc;
  return true;
}

// One operation in extended precision.
EvalFailure ApplyExtended(OpCode op, const Real6Parts& left, const Real6Parts& right,
                          Real6Parts* out) noexcept {
  const Extended l = Widen(left);
  Extended v = 0;
  EvalFailure failure = EvalFailure::kNone;
  switch (op) {
    case OpCode::kDivide: failure = Divide(l, Widen(right), &v); break;
    case OpCode::kPower: failure = RaisePower(l, Widen(right), &v); break;
    case OpCode::kSine: failure = Sine(l, &v); break;
    case OpCode::kCosine: failure = Cosine(l, &v); break;
    case OpCode::kTangent: failure = Tangent(l, &v); break;
    case OpCode::kSquareRoot: failure = SquareRoot(l, &v); break;
    case OpCode::kLogarithm: failure = Logarithm(l, &v); break;
    default: break;
  }
  *out = Narrow(v);
  return failure;
}

}  // namespace

EvalFailure EvaluateFormula(const CompiledFormula& formula, Extended x, Extended y, Extended z,
                            Extended* result) noexcept {
  if (formula.LiteralFailure != EvalFailure::kNone) return formula.LiteralFailure;
  Real6Parts reg[kMaxRegisters];
  reg[kRegisterX] = Narrow(x);
  reg[kRegisterY] = Narrow(y);
  reg[kRegisterZ] = Narrow(z);
  std::copy(formula.Constants.begin(), formula.Constants.end(), reg + kFirstConstantRegister);
  for (const Instruction& in : formula.Program) {
    Real6Parts* out = &reg[in.target];
    switch (in.op) {
      case OpCode::kAdd:
        if (!ra::Add(reg[in.left], reg[in.right], out)) return EvalFailure::kResultTooLarge;
        break;
      case OpCode::kSubtract:
        if (!ra::Subtract(reg[in.left], reg[in.right], out)) return EvalFailure::kResultTooLarge;
        break;
      case OpCode::kMultiply:
        if (!ra::Multiply(reg[in.left], reg[in.right], out)) return EvalFailure::kResultTooLarge;
        break;
      case OpCode::kPowerByProducts:
        if (!PowerByProducts(reg[in.left], in.right, out)) return EvalFailure::kResultTooLarge;
        break;
      default:
        if (const EvalFailure f = ApplyExtended(in.op, reg[in.left], reg[in.right], out);
            f != EvalFailure::kNone)
          return f;
        break;
    }
  }
  *result = Widen(reg[formula.ResultRegister]);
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
