// What the compiler's passes leave on the way (CompileFormula with a trace),
// kept for the tests and the fuzz targets: they check each stage on its own
// and evaluate the tree array level by level beside the register program.
// The run reads none of it.
#pragma once
#include <cstdint>
#include <vector>

#include "common/real6.h"
#include "formula/compiled_formula.h"

namespace hillcast {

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

}  // namespace hillcast
