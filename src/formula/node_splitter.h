// Third stage: the blank-free text is cut top-down at its loosest operator
// (or its first function call) into the nodes of a binary tree, listed level
// by level.
#pragma once
#include <cstdint>
#include <vector>

#include "formula/literal_pass.h"

namespace hillcast {

// A text of n bytes splits into at most 2n - 1 nodes (each split leaves its
// children at most n bytes together, each shorter than n), so the longest
// text, 255 bytes, gives at most 509. Also a hard cap on the node list.
inline constexpr int kMaxNodes = 2 * static_cast<int>(kFormulaTextCapacity) - 1;

struct FormulaNode {
  int level = 1;  // the root is 1; each split adds 1
  // 1-based within the level; the children of p are 2p - 1 and 2p. Exact up to
  // level 64, wraps beyond (where only the child indexes below are used).
  std::uint64_t position = 1;
  FormulaText text;  // after the split: the node code alone
  int left = -1;     // index of the left child entry, or -1
  int right = -1;    // index of the right child entry, or -1
};

struct SplitResult {
  FormulaText left;
  FormulaText right;
  std::uint8_t code = 0;
  // The text holds no operator and no open code at depth 0 and no "(" to strip
  // ("(x)" stripped to "x", "ax", ")x"): it is kept as a leaf whose code is its
  // first character ("@" when empty), and left and right are unused.
  bool leaf = false;
};

// The number of nodes the splits of an in-syntax text produce.
int CountNodes(const FormulaText& text);

// The bracket depth in front of pos.
int DepthAt(const FormulaText& text, int pos);

// The position of the operator cut first (lowest rank, leftmost), or 0.
int LowestOperator(const FormulaText& text);

// The position of the leftmost open code at depth 0, or 0.
int FirstFunction(const FormulaText& text);

// The text without its first "(" and the ")" that matches it.
FormulaText StripParentheses(const FormulaText& text);

// Splits a node text of two or more characters.
SplitResult SplitNode(FormulaText text);

// The node list of the text, root first, as a queue of splits: within a level
// the entries stand left to right, and the levels follow one another. The list
// grows with the splits (it does not trust a node count), stopping at
// kMaxNodes; an empty text has no node.
std::vector<FormulaNode> BuildNodeList(const FormulaText& text);

}  // namespace hillcast
