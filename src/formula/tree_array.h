// The tree array and the compile entry: the node list becomes a complete
// binary tree of one-byte codes in heap order, and a program for the evaluator.
#pragma once
#include <cstdint>
#include <vector>

#include "formula/compiled_formula.h"
#include "formula/node_splitter.h"

namespace hillcast {

// TreeCodes is kept up to this depth (65,535 slots).
inline constexpr int kMaxTreeCodesDepth = 16;

// The largest level in the list; 0 for an empty list.
int FindTreeDepth(const std::vector<FormulaNode>& list);

// 2^depth - 1 slots, "@" where no node stands, each entry's code in slot
// 2^(level-1) - 1 + position - 1. Empty when depth exceeds kMaxTreeCodesDepth.
std::vector<std::uint8_t> FillTreeCodes(const std::vector<FormulaNode>& list, int depth);

// The program of a node list of the given depth over the literals' values:
// its constants (Constants[0] is 0), its instructions and the register of its
// result.
struct FormulaProgram {
  std::vector<double> Constants;
  std::vector<Instruction> Program;
  std::uint16_t ResultRegister = kFirstConstantRegister;
};
FormulaProgram BuildProgram(const std::vector<FormulaNode>& list, int depth,
                            const std::vector<Extended>& pool);

// The program without its repetitions, and the register of its result there.
struct FormulaSchedule {
  std::vector<Instruction> Schedule;
  std::uint16_t Result = kFirstConstantRegister;
};
FormulaSchedule BuildSchedule(const std::vector<Instruction>& program, std::uint16_t result);

}  // namespace hillcast
