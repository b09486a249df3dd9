// The compiled formula and its evaluation at a point.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/real6.h"
#include "formula/evaluation.h"

namespace hillcast {

class CompiledFormula;
struct CompileTrace;

// Compiles any text (up to 255 bytes; longer text is cut) and refuses
// nothing: a text outside the syntax still yields some tree, safely. With a
// trace, also records there what the compiler's passes leave on the way.
CompiledFormula CompileFormula(std::string_view formula, CompileTrace* trace = nullptr);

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

// What the passes of the compiler leave on the way, for the tests and the
// fuzz targets to hold against the documented algorithm; the run reads none
// of it.
struct CompileTrace {
  std::uint8_t LiteralCount = 0;
  std::vector<Extended> ConstantPool;  // Real6 values, one per literal
  bool LiteralUnconverted = false;     // a literal with two or more "."
  bool ParenthesesUnbalanced = false;  // the counts of "(" and ")" differ
  int NodeCount = 0;                   // nodes the text should split into (CountNodes)
  int TreeDepth = 0;                   // levels of the tree
  // The complete binary tree in heap order, "@" where no node stands; kept
  // only while TreeDepth <= 16 (it would need 2^TreeDepth - 1 bytes).
  std::vector<std::uint8_t> TreeCodes;
  // The tree as a program over the nodes that exist, in the evaluation order
  // of the tree array (deepest level first, left to right within a level),
  // before repeated operations are dropped; one instruction per computed node.
  std::vector<Instruction> Program;
  std::uint16_t ResultRegister = kFirstConstantRegister;
};

// The evaluator's contract: what EvaluateFormula runs, read-only.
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

// The value of the formula at (x, y, z), each a Real6 value (other values are
// taken as the nearest double). On success writes
// the Real6 result to *result and returns kNone; otherwise returns why the
// formula has no value there (the first failing node in evaluation order) and
// leaves *result alone. Thread-safe; allocates nothing.
EvalFailure EvaluateFormula(const CompiledFormula& formula, Extended x, Extended y, Extended z,
                            Extended* result) noexcept;

}  // namespace hillcast
