// CompileFormula takes any bytes: it must end, stay inside its arrays and
// leave a program the evaluator can run.
#include <gtest/gtest.h>

#include <random>

#include "formula/compile_formula.h"
#include "formula/compile_trace.h"
#include "formula/evaluator.h"
#include "formula/node_splitter.h"
#include "test_support.h"

namespace hillcast {
namespace {

void ExpectSound(const std::string& formula) {
  CompileTrace trace;
  const CompiledFormula f = CompileFormula(formula, &trace);
  ASSERT_LE(trace.TreeDepth, 256) << formula;
  // Every operand is x, y, z, a constant or an earlier result.
  std::vector<bool> ready(kMaxRegisters, false);
  for (std::size_t r = 0; r < kFirstConstantRegister + f.constants().size(); ++r)
    ready.at(r) = true;
  std::size_t next = kFirstConstantRegister + f.constants().size();
  for (const Instruction& in : trace.Program) {
    const bool right_is_register = in.op != OpCode::kPowerByProducts;
    ASSERT_TRUE(ready.at(in.left) && (!right_is_register || ready.at(in.right))) << formula;
    ASSERT_EQ(in.target, next++) << formula;
    ASSERT_LT(in.target, kMaxRegisters) << formula;
    ready[in.target] = true;
  }
  ASSERT_TRUE(ready.at(trace.ResultRegister)) << formula;
  // The schedule reads only registers it or the constants have set.
  std::vector<bool> set(kMaxRegisters, false);
  for (std::size_t r = 0; r < kFirstConstantRegister + f.constants().size(); ++r) set.at(r) = true;
  for (const Instruction& in : f.schedule()) {
    const bool right_is_register = in.op != OpCode::kPowerByProducts;
    ASSERT_TRUE(set.at(in.left) && (!right_is_register || set.at(in.right))) << formula;
    set.at(in.target) = true;
  }
  ASSERT_TRUE(set.at(f.result_register())) << formula;
  ASSERT_LE(f.schedule().size(), trace.Program.size());
  if (trace.TreeDepth <= 16) {
    ASSERT_EQ(trace.TreeCodes.size(), (std::size_t{1} << trace.TreeDepth) - 1) << formula;
  }
  Extended v = 0;
  (void)EvaluateFormula(f, 0.5L, 0, -1.5L, &v);
}

TEST(CompileSafety, RandomBytes) {
  std::mt19937_64 rng(1);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> length(0, 300);  // longer text is cut at 255
  for (int i = 0; i < 3000; ++i) {
    std::string formula;
    for (int n = length(rng); n > 0; --n) formula.push_back(static_cast<char>(byte(rng)));
    ExpectSound(formula);
  }
}

TEST(CompileSafety, RandomBytesOfTheAlphabet) {
  const std::string alphabet = "xyzPE0123456789.+-*/^()[]{}<> @sincotaqrlh\xC9\xBB\xAE\xAF";
  std::mt19937_64 rng(2);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 255);
  for (int i = 0; i < 3000; ++i) {
    std::string formula;
    for (int n = length(rng); n > 0; --n) formula.push_back(alphabet[pick(rng)]);
    ExpectSound(formula);
  }
}

TEST(CompileSafety, ExtremeShapes) {
  const std::vector<std::string> cases = {
      std::string(255, '-'),  // the longest chain of cuts
      std::string(255, '('),  // nothing but openings
      std::string(255, ')'),
      std::string(128, '(') + std::string(127, ')'),
      "-" + std::string(127, '(') + "x" + std::string(127, ')'),
      [] {
        std::string s;
        while (s.size() < 250) s += "sin(";
        return s;
      }(),
      [] {
        std::string s;
        while (s.size() < 250) s += "[-";
        return s;
      }(),  // the most nodes
      [] {
        std::string s = "1";
        for (int i = 2; s.size() < 250; ++i) s += "+" + std::to_string(i % 10);
        return s;
      }(),
      std::string(255, '9'),  // one literal far beyond Real6
      std::string(255, '.'),
  };
  for (const std::string& c : cases) ExpectSound(c);
}

TEST(CompileSafety, NodeListStaysWithinItsBound) {
  // "[-" pairs give the most nodes per byte: each open code with its "-" and
  // the "0" in front of it.
  std::string text;
  while (text.size() < 254) text += "[-";
  text += "x";
  const std::vector<FormulaNode> list = BuildNodeList(MakeFormulaText(text));
  EXPECT_LE(static_cast<int>(list.size()), kMaxNodes);
  EXPECT_GT(static_cast<int>(list.size()), 3 * 127 - 10);
}

TEST(CompileSafety, MoreThan23LiteralsCompileAndEvaluate) {
  // Literals 24 on take the letters of x, y, z and the bracket codes; the
  // formula means something else, but compiles and evaluates safely.
  std::string formula = "1";
  for (int i = 2; i <= 40; ++i) formula += "+" + std::to_string(i);
  CompileTrace trace;
  const CompiledFormula f = CompileFormula(formula, &trace);
  EXPECT_EQ(trace.LiteralCount, 40);
  ASSERT_EQ(trace.ConstantPool.size(), 40u);
  Extended a = 0, b = 0;
  ASSERT_EQ(EvaluateFormula(f, 1, 2, 3, &a), EvaluateFormula(f, 1, 2, 3, &b));
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace hillcast
