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

// Fills Constants, Program and ResultRegister of *formula from the node list,
// with TreeDepth and ConstantPool already set.
void BuildProgram(const std::vector<FormulaNode>& list, CompiledFormula* formula);

// Fills Schedule and ScheduleResult from Program (BuildProgram calls it).
void BuildSchedule(CompiledFormula* formula);

}  // namespace hillcast
