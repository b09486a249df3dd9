// Fourth stage: the node list becomes a complete binary tree of one-byte codes
// in heap order, the tree array.
#pragma once
#include <cstdint>
#include <vector>

#include "formula/node_splitter.h"

namespace hillcast {

// TreeCodes is kept up to this depth (65,535 slots).
inline constexpr int kMaxTreeCodesDepth = 16;

// The largest level in the list; 0 for an empty list.
int FindTreeDepth(const std::vector<FormulaNode>& list);

// 2^depth - 1 slots, "@" where no node stands, each entry's code in slot
// 2^(level-1) - 1 + position - 1. Empty when depth exceeds kMaxTreeCodesDepth.
std::vector<std::uint8_t> FillTreeCodes(const std::vector<FormulaNode>& list, int depth);

}  // namespace hillcast
