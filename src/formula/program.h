// Fifth stage: the node list becomes a register program for the evaluator,
// the nodes that exist in the order in which the tree array computes its
// slots, then the program without its repetitions.
#pragma once
#include <cstdint>
#include <vector>

#include "common/real6.h"
#include "formula/compiled_formula.h"
#include "formula/node_splitter.h"

namespace hillcast {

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
