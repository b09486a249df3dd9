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

// One instruction of the postfix program the evaluator runs.
struct Instruction {
  std::uint8_t code;      // the tree code
  std::uint16_t operand;  // leaf: index into the leaf-value table
};

class CompiledFormula {
 public:
  CompiledFormula() = default;

  // As the compiler leaves them.
  std::uint8_t LiteralCount = 0;
  std::vector<Extended> ConstantPool;   // Real6 values
  int NodeCount = 0;                    // nodes produced by the splitter
  int TreeDepth = 0;                    // levels of the tree
  // The complete binary tree in heap order, "@" where no node stands; kept
  // only while TreeDepth <= 16 (it would need 2^TreeDepth - 1 bytes).
  std::vector<std::uint8_t> TreeCodes;

  // The same tree as a postfix program over the nodes that exist (left child
  // first), with the evaluator's value stack depth.
  std::vector<Instruction> Program;
  int StackDepth = 0;
};

// The value of the formula at (x, y, z), each a Real6 value. On success writes
// the Real6 result to *result and returns kNone; otherwise returns why the
// formula has no value there and leaves *result alone. Thread-safe; allocates
// nothing.
EvalFailure EvaluateFormula(const CompiledFormula& formula, Extended x, Extended y, Extended z,
                            Extended* result) noexcept;

}  // namespace hillcast
