/*
 * Lays a node list out as a flat heap-ordered array of one-byte codes, sized by the tree's depth.
 */
#include "formula/tree_array.h"

#include <algorithm>

#include "common/int_power.h"
#include "formula/alphabet.h"

namespace hillcast {

int FindTreeDepth(const std::vector<FormulaNode>& list) {
  int depth = 0;
  for (const FormulaNode& node : list) depth = std::max(depth, node.level);
  return depth;
}

std::vector<std::uint8_t> FillTreeCodes(const std::vector<FormulaNode>& list, int depth) {
  if (depth < 1 || depth > kMaxTreeCodesDepth) return {};
  const auto levels = static_cast<std::uint8_t>(depth);
  // Depth 16 gives 32,768 * 2 - 1 = 65,535, the most that 16 bits hold.
  const auto size = static_cast<std::uint16_t>(IntPower(2, levels - 1) * 2 - 1);
  std::vector<std::uint8_t> codes(size, kNoNode);
  for (const FormulaNode& node : list) {
    const auto first =
        static_cast<std::uint16_t>(IntPower(2, static_cast<std::uint8_t>(node.level - 1)) - 1);
    // Level 3, position 2 gives 3 + 2 - 1 = slot 4; depth must cover the list's largest level.
    const auto slot = static_cast<std::uint16_t>(first + node.position - 1);
    codes[slot] = node.text.empty() ? kNoNode : node.text.At(1);
  }
  return codes;
}

}  // namespace hillcast
