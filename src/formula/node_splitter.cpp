/*
 * Cuts a rewritten formula text into a binary tree, breadth first. BuildNodeList uses its list as
 * a queue: an entry starts with its whole operand text, SplitNode finds the cut, and the entry
 * keeps only its code while the operands are appended as children. SplitNode looks for an operator
 * outside brackets, then for a call, and otherwise strips a pair of parentheses and tries again.
 * Each byte is read as one token, so names, literals and blanks must be gone beforehand.
 */
#include "formula/node_splitter.h"

#include "formula/alphabet.h"
#include "formula/function_pass.h"

namespace hillcast {
namespace {

int DepthStep(unsigned char c) { return IsOpening(c) ? 1 : IsClosing(c) ? -1 : 0; }

FormulaText Substring(const FormulaText& text, int from, int to) {
  if (to < from) return MakeFormulaText({});
  return MakeFormulaText(text.view().substr(from - 1, to - from + 1));
}

SplitResult SplitAtOperator(const FormulaText& text, int k) {
  SplitResult r;
  r.code = text.At(k);
  r.left = Substring(text, 1, k - 1);
  if (r.left.empty()) r.left = MakeFormulaText("0");  // unary minus: 0 - operand
  r.right = Substring(text, k + 1, text.length());
  return r;
}

SplitResult SplitAtFunction(const FormulaText& text, int f) {
  SplitResult r;
  r.code = text.At(f);
  const std::uint8_t close = kAlphabet.CloseCodes[OpenCodeIndex(r.code)];
  const int e = FindMatching(text, r.code, close, f);  // length + 1 if unclosed
  r.left = Substring(text, f + 1, e - 1);
  // "@" tells BuildNodeList that a call has no second operand, so no right child is listed.
  r.right = MakeFormulaText("@");
  return r;
}

}  // namespace

int CountNodes(const FormulaText& text) {
  int count = 0;
  for (int i = 1; i <= text.length(); ++i) {
    const unsigned char c = text.At(i);
    if (OpenCodeIndex(c) != 0) {
      ++count;
      if (i < text.length() && text.At(i + 1) == '-') ++count;
    }
    if (OperatorRank(c) != 0) ++count;
    if (ConstantIndex(c) != 0) ++count;
    if (c >= 'a' && c <= 'z') ++count;
    // A leading minus adds a second node for the "0" it is given as left operand: "-x" counts 3.
    // After an open code the check above does the same.
    if (c == '-' && (i == 1 || text.At(i - 1) == '(')) ++count;
  }
  return count;
}

int DepthAt(const FormulaText& text, int pos) {
  int depth = 0;
  for (int i = 1; i < pos && i <= text.length(); ++i) depth += DepthStep(text.At(i));
  return depth;
}

// LowestOperator and FirstFunction keep DepthAt as a running sum.
int LowestOperator(const FormulaText& text) {
  int candidate = 0;
  int candidate_rank = 0;
  int depth = 0;
  for (int i = 1; i <= text.length(); ++i) {
    const unsigned char c = text.At(i);
    const int rank = OperatorRank(c);
    // The strict comparison keeps the leftmost of equal ranks: "x-y-z" is cut at position 2, which
    // leaves "y-z" whole on the right.
    if (depth == 0 && rank != 0 && (candidate == 0 || rank < candidate_rank)) {
      candidate = i;
      candidate_rank = rank;
    }
    depth += DepthStep(c);
  }
  return candidate;
}

int FirstFunction(const FormulaText& text) {
  int depth = 0;
  for (int i = 1; i <= text.length(); ++i) {
    const unsigned char c = text.At(i);
    // Tested before the depth step, because the open code itself raises the depth.
    if (depth == 0 && OpenCodeIndex(c) != 0) return i;
    depth += DepthStep(c);
  }
  return 0;
}

FormulaText StripParentheses(const FormulaText& text) {
  const auto found = text.view().find('(');
  if (found == std::string_view::npos) return text;
  const int open = static_cast<int>(found) + 1;
  const int close = FindMatching(text, '(', ')', open);  // length + 1 if unpaired
  // Blanking keeps the length, so close is still valid after the first bracket is gone; only then
  // are the blanks dropped.
  return RemoveBlanks(BlankOut(BlankOut(text, open, 1), close, 1));
}

SplitResult SplitNode(FormulaText text) {
  for (;;) {
    if (const int k = LowestOperator(text); k != 0) return SplitAtOperator(text, k);
    // Operators must be ruled out first: SplitAtFunction keeps only the argument, so a "+y" behind
    // the call would be lost.
    if (const int f = FirstFunction(text); f != 0) return SplitAtFunction(text, f);
    FormulaText stripped = StripParentheses(text);
    if (stripped.length() == text.length()) {  // nothing to strip: no progress
      SplitResult r;
      r.code = text.empty() ? kNoNode : text.At(1);
      r.leaf = true;
      return r;
    }
    text = std::move(stripped);
  }
}

std::vector<FormulaNode> BuildNodeList(const FormulaText& text) {
  std::vector<FormulaNode> list;
  if (text.empty()) return list;
  list.push_back(FormulaNode{1, 1, text, -1, -1});
  // Every child text is shorter than its parent's, so the queue runs dry.
  for (std::size_t i = 0; i < list.size(); ++i) {
    // An empty operand, such as the right side of "x+", also stops here and keeps its empty text.
    if (list[i].text.length() <= 1) continue;  // a leaf
    SplitResult r = SplitNode(list[i].text);
    list[i].text = MakeFormulaText(std::string_view(reinterpret_cast<const char*>(&r.code), 1));
    if (r.leaf) continue;
    // Level and position are copied out and the entry is reached by index, since push_back may
    // move the list's storage.
    const int level = list[i].level + 1;
    const std::uint64_t position = list[i].position;
    if (list.size() < kMaxNodes) {
      list[i].left = static_cast<int>(list.size());
      list.push_back(FormulaNode{level, 2 * position - 1, std::move(r.left), -1, -1});
    }
    if (r.right.view() != "@" && list.size() < kMaxNodes) {
      list[i].right = static_cast<int>(list.size());
      list.push_back(FormulaNode{level, 2 * position, std::move(r.right), -1, -1});
    }
  }
  return list;
}

}  // namespace hillcast
