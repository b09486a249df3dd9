/*
 * Runs a formula text through the passes, keeping the constants, schedule and result register for
 * evaluation and, on request, a record of the stages. Literals are counted and converted from the
 * typed text first, because the splittable text holds pool letters in their place. One node list
 * then feeds both the program and the trace's tree codes.
 */
#include "formula/compile_formula.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "formula/compile_trace.h"
#include "formula/function_pass.h"
#include "formula/literal_pass.h"
#include "formula/node_splitter.h"
#include "formula/program.h"
#include "formula/tree_array.h"

namespace hillcast {

FormulaText SplittableText(const FormulaText& typed) {
  return RemoveBlanks(ReplaceFunctionNames(ReplaceLiterals(typed)));
}

namespace {

// Compares totals, not order: ")(" has one of each, so it returns false.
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
  // Compilation goes on regardless; EvaluateFormula returns this failure before it runs any
  // instruction.
  if (literals.TooLarge) compiled.literal_failure_ = EvalFailure::kResultTooLarge;
  text = SplittableText(text);

  stages.NodeCount = CountNodes(text);
  const std::vector<FormulaNode> list = BuildNodeList(text);
  stages.TreeDepth = FindTreeDepth(list);
  FormulaProgram program = BuildProgram(list, stages.TreeDepth, stages.ConstantPool);
  FormulaSchedule schedule = BuildSchedule(program.Program, program.ResultRegister);
  compiled.constants_ = std::move(program.Constants);
  compiled.schedule_ = std::move(schedule.Schedule);
  // Taken from the schedule, since dropping repeated operations can change the register numbers.
  compiled.result_ = schedule.Result;
  if (trace != nullptr) {
    stages.TreeCodes = FillTreeCodes(list, stages.TreeDepth);
    // Moved only now, after BuildSchedule has read it.
    stages.Program = std::move(program.Program);
    stages.ResultRegister = program.ResultRegister;
    *trace = std::move(stages);
  }
  return compiled;
}

}  // namespace hillcast
