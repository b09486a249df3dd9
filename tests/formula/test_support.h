// Helpers of the formula tests: the compiler's stages run one by one, and a
// reference evaluator that interprets TreeCodes slot by slot, level by level.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formula/alphabet.h"
#include "formula/compile_formula.h"
#include "formula/compile_trace.h"
#include "formula/function_pass.h"
#include "formula/literal_pass.h"
#include "formula/node_splitter.h"
#include "formula/operations.h"

namespace hillcast::testing_support {

// The blank-free text the splitter receives.
inline FormulaText RewrittenText(std::string_view formula) {
  const FormulaText typed = MakeFormulaText(formula);
  return RemoveBlanks(ReplaceFunctionNames(ReplaceLiterals(typed)));
}

inline std::string Bytes(std::initializer_list<int> codes) {
  std::string s;
  for (const int c : codes) s.push_back(static_cast<char>(c));
  return s;
}

// The compiler's trace of a formula.
inline CompileTrace TraceOf(std::string_view formula) {
  CompileTrace trace;
  (void)CompileFormula(formula, &trace);
  return trace;
}

// The level-by-level evaluation of the tree (the loading of the leaves and
// the reduction of the tree, level by level) over all 2^TreeDepth - 1 slots
// of the traced TreeCodes.
inline EvalFailure EvaluateTreeCodes(const CompiledFormula& formula, const CompileTrace& f,
                                     Extended x, Extended y, Extended z, Extended* result) {
  if (formula.literal_failure() != EvalFailure::kNone) return formula.literal_failure();
  const std::vector<std::uint8_t>& codes = f.TreeCodes;
  std::vector<Extended> values(codes.size(), 0.0L);
  for (std::size_t k = 0; k < codes.size(); ++k) {
    const std::uint8_t c = codes[k];
    if (c >= 'a' && c <= 'w' && std::size_t(c - 'a') < f.ConstantPool.size())
      values[k] = f.ConstantPool[c - 'a'];
    if (c == 'x') values[k] = x;
    if (c == 'y') values[k] = y;
    if (c == 'z') values[k] = z;
    for (int i = 1; i <= kConstantCount; ++i)
      if (c == kAlphabet.ConstantLetters[i]) values[k] = kAlphabet.ConstantValues[i];
  }
  for (int level = f.TreeDepth - 1; level >= 1; --level) {
    const std::size_t first = (std::size_t{1} << (level - 1)) - 1;
    for (std::size_t p = 0; p < (std::size_t{1} << (level - 1)); ++p) {
      const std::size_t k = first + p;
      if (!IsOperation(codes[k])) continue;
      const EvalFailure failure =
          ApplyOperation(codes[k], values[2 * k + 1], values[2 * k + 2], &values[k]);
      if (failure != EvalFailure::kNone) return failure;
    }
  }
  *result = values.empty() ? 0.0L : values[0];
  return EvalFailure::kNone;
}

}  // namespace hillcast::testing_support
