// The compiled formula and its evaluation at a point.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/real6.h"
#include "formula/evaluation.h"

namespace hillcast {

class CompiledFormula;

// Compiles any text (up to 255 bytes; longer text is cut) and refuses
// nothing: a text outside the syntax still yields some tree, safely.
CompiledFormula CompileFormula(std::string_view formula);

// The operations of the evaluator's program, one per inner node.
enum class OpCode : std::uint8_t { kAdd, kSubtract, kMultiply, kDivide, kPower,
                                   kSine, kCosine, kTangent, kSquareRoot, kLogarithm,
                                   kPowerByProducts, kMultiplyExact };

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

class CompiledFormula {
 public:
  CompiledFormula() = default;

  // As the compiler leaves them.
  std::uint8_t LiteralCount = 0;
  std::vector<Extended> ConstantPool;   // Real6 values
  int NodeCount = 0;                    // nodes the text should split into (CountNodes)
  int TreeDepth = 0;                    // levels of the tree
  // The complete binary tree in heap order, "@" where no node stands; kept
  // only while TreeDepth <= 16 (it would need 2^TreeDepth - 1 bytes).
  std::vector<std::uint8_t> TreeCodes;

  // Notes of the compile, read by nobody in the run.
  bool ParenthesesUnbalanced = false;   // the counts of "(" and ")" differ
  bool LiteralUnconverted = false;      // a literal with two or more "."
  // kResultTooLarge when a literal has no Real6 form: then no point has a value.
  EvalFailure LiteralFailure = EvalFailure::kNone;

  // The tree as a program over the nodes that exist, in the evaluation order
  // of the tree array: deepest level first, left to right within a level.
  // Constants[i] is register kFirstConstantRegister + i; Constants[0] is 0.
  std::vector<double> Constants;  // Real6 values, which a double holds exactly
  std::vector<Instruction> Program;  // one instruction per computed node
  std::uint16_t ResultRegister = kFirstConstantRegister;
  // What EvaluateFormula runs: Program without repeated operations (a later
  // one reads the earlier result), with its result register.
  std::vector<Instruction> Schedule;
  std::uint16_t ScheduleResult = kFirstConstantRegister;
};

// The value of the formula at (x, y, z), each a Real6 value (other values are
// taken as the nearest double). On success writes
// the Real6 result to *result and returns kNone; otherwise returns why the
// formula has no value there (the first failing node in evaluation order) and
// leaves *result alone. Thread-safe; allocates nothing.
EvalFailure EvaluateFormula(const CompiledFormula& formula, Extended x, Extended y, Extended z,
                            Extended* result) noexcept;

}  // namespace hillcast
