// The compiled formula: the register program the evaluator runs.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/real6.h"
#include "formula/evaluation.h"

namespace hillcast {

struct CompileTrace;  // formula/compile_trace.h

// The operations of the evaluator's program, one per inner node.
enum class OpCode : std::uint8_t {
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kPower,
  kSine,
  kCosine,
  kTangent,
  kSquareRoot,
  kLogarithm,
  kPowerByProducts,
  kMultiplyExact
};

// target := op(left, right), all three register numbers; a function reads
// left only. kPowerByProducts is "^" with a constant positive exponent: left
// to the power k by products, where k, the count of factors (at most
// kMaxProductsPower), stands in `right` instead of a register. kMultiplyExact
// is "*" with a constant factor short enough that the product is exact in
// double (double_arithmetic::kShortFactorBits). The targets
// are the registers after the constants, one per instruction in order.
struct Instruction {
  OpCode op;
  std::uint16_t left;
  std::uint16_t right;
  std::uint16_t target;
};

// Registers of the program: x, y, z, then the constants, then one per
// instruction. A formula has at most 509 nodes.
inline constexpr int kRegisterX = 0;
inline constexpr int kRegisterY = 1;
inline constexpr int kRegisterZ = 2;
inline constexpr int kFirstConstantRegister = 3;
inline constexpr int kMaxRegisters = kFirstConstantRegister + 1 + 509;
inline constexpr unsigned kMaxProductsPower = 16;

// The evaluator's contract: what EvaluateFormula (formula/evaluator.h) runs,
// read-only. CompileFormula (formula/compile_formula.h) makes it.
class CompiledFormula {
 public:
  CompiledFormula() = default;  // the formula "0"

  // kResultTooLarge when a literal has no Real6 form: then no point has a value.
  EvalFailure literal_failure() const noexcept { return literal_failure_; }
  // constants()[i] is register kFirstConstantRegister + i; constants()[0] is 0.
  // Real6 values, which a double holds exactly.
  const std::vector<double>& constants() const noexcept { return constants_; }
  // The program without repeated operations (a later one reads the earlier
  // result), and the register of its result.
  const std::vector<Instruction>& schedule() const noexcept { return schedule_; }
  std::uint16_t result_register() const noexcept { return result_; }

 private:
  friend CompiledFormula CompileFormula(std::string_view formula, CompileTrace* trace);

  EvalFailure literal_failure_ = EvalFailure::kNone;
  std::vector<double> constants_{0.0};
  std::vector<Instruction> schedule_;
  std::uint16_t result_ = kFirstConstantRegister;
};

}  // namespace hillcast
