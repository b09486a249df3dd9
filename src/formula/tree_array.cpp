#include "formula/tree_array.h"

#include <algorithm>

#include "common/int_power.h"
#include "formula/alphabet.h"
#include "formula/function_pass.h"
#include "formula/literal_pass.h"

namespace hillcast {

int FindTreeDepth(const std::vector<FormulaNode>& list) {
  int depth = 0;
  for (const FormulaNode& node : list) depth = std::max(depth, node.level);
  return depth;
}

std::vector<std::uint8_t> FillTreeCodes(const std::vector<FormulaNode>& list, int depth) {
  if (depth < 1 || depth > kMaxTreeCodesDepth) return {};
  const auto levels = static_cast<std::uint8_t>(depth);
  const auto size = static_cast<std::uint16_t>(IntPower(2, levels - 1) * 2 - 1);
  std::vector<std::uint8_t> codes(size, kNoNode);
  for (const FormulaNode& node : list) {
    const auto first =
        static_cast<std::uint16_t>(IntPower(2, static_cast<std::uint8_t>(node.level - 1)) - 1);
    const auto slot = static_cast<std::uint16_t>(first + node.position - 1);
    codes[slot] = node.text.empty() ? kNoNode : node.text.At(1);
  }
  return codes;
}

namespace {

bool CountsOfParenthesesDiffer(const FormulaText& text) {
  const auto view = text.view();
  return std::count(view.begin(), view.end(), '(') != std::count(view.begin(), view.end(), ')');
}

}  // namespace

CompiledFormula CompileFormula(std::string_view formula, CompileTrace* trace) {
  CompileTrace stages;
  // The alphabet tables are constants (InitAlphabet runs at build time).
  FormulaText text = MakeFormulaText(formula);
  stages.ParenthesesUnbalanced = CountsOfParenthesesDiffer(text);

  CompiledFormula compiled;
  stages.LiteralCount = CountLiterals(text);
  LiteralValues literals = ConvertLiterals(text);
  stages.ConstantPool = std::move(literals.ConstantPool);
  stages.LiteralUnconverted = literals.Unconverted;
  if (literals.TooLarge) compiled.literal_failure_ = EvalFailure::kResultTooLarge;
  text = ReplaceLiterals(text);

  text = ReplaceFunctionNames(text);
  text = RemoveBlanks(text);

  stages.NodeCount = CountNodes(text);
  const std::vector<FormulaNode> list = BuildNodeList(text);
  stages.TreeDepth = FindTreeDepth(list);
  FormulaProgram program = BuildProgram(list, stages.TreeDepth, stages.ConstantPool);
  FormulaSchedule schedule = BuildSchedule(program.Program, program.ResultRegister);
  compiled.constants_ = std::move(program.Constants);
  compiled.schedule_ = std::move(schedule.Schedule);
  compiled.result_ = schedule.Result;
  if (trace != nullptr) {
    stages.TreeCodes = FillTreeCodes(list, stages.TreeDepth);
    stages.Program = std::move(program.Program);
    stages.ResultRegister = program.ResultRegister;
    *trace = std::move(stages);
  }
  return compiled;
}

}  // namespace hillcast
