// The batch tool given formulas it must refuse, as raw bytes on its command
// line: each run ends at once with status 2, a message that names --formula
// and a column, and an empty directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/hostile_formula_cases.h"
#include "job/batch_tool.h"
#include "temp_dir.h"

namespace hillcast::testing {
namespace {

constexpr int kTimedOut = 124;  // timeout(1)'s status

// hillcast-batch with a good set of the other seven fields, under timeout(1).
CommandResult RunWithFormula(const std::string& formula) {
  return RunCommand(
      "timeout 10 " + BuildDir() + "/hillcast-batch --formula " + Quoted(formula) +
      " --x1 0.5 --z1 0.5 --x2 1.5 --z2 1.5 --xsteps 3 --zsteps 3 --name hostile --quiet");
}

class RefusedFormula : public ::testing::TestWithParam<BadFormula> {};

TEST_P(RefusedFormula, EndsWithStatus2TheColumnAndNothingWritten) {
  const BadFormula& c = GetParam();
  TempDir dir;
  const CommandResult r = RunWithFormula(c.formula);
  ASSERT_NE(r.status, kTimedOut) << "hangs";
  EXPECT_EQ(r.status, 2) << r.output;
  const std::string where = "--formula: column " + std::to_string(c.column) + ": ";
  EXPECT_NE(r.output.find(where), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(c.words), std::string::npos) << r.output;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "nothing may be written";
}

// Test names from the labels: letters and digits only.

INSTANTIATE_TEST_SUITE_P(BatchTool, RefusedFormula, ::testing::ValuesIn(BadFormulas()),
                         BadFormulaName);

TEST(BatchToolHostileFormulas, TheTableCoversEveryClassItNeeds) {
  EXPECT_GE(BadFormulas().size(), 40u);
  for (const BadFormula& c : BadFormulas()) {
    EXPECT_LE(c.formula.size(), 126u) << c.label;
    EXPECT_GE(c.column, 1) << c.label;
    EXPECT_LE(c.column, static_cast<int>(c.formula.size()) + 1) << c.label;
  }
}

TEST(BatchToolHostileFormulas, AnEmptyFormulaIsRefused) {
  TempDir dir;
  const CommandResult r = RunWithFormula("");
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("--formula: column 1: the formula is empty"), std::string::npos)
      << r.output;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(BatchToolHostileFormulas, AFormulaLongerThanTheFormTakesIsRefused) {
  for (const std::string& formula :
       {Repeated("x+", 63) + "x", Repeated("(", 127), Repeated("9", 4000)}) {
    SCOPED_TRACE(formula.size());
    TempDir dir;
    const CommandResult r = RunWithFormula(formula);
    ASSERT_NE(r.status, kTimedOut) << "hangs";
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("--formula: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("126"), std::string::npos) << r.output;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

// Deep nesting, long chains and the number limits, just inside: both files
// are written whole.
TEST(BatchToolHostileFormulas, FormulasAtTheEdgesOfTheLimitsRunThrough) {
  for (const std::string& formula : EdgeFormulas()) {
    SCOPED_TRACE(formula);
    TempDir dir;
    const CommandResult r = RunWithFormula(formula);
    ASSERT_NE(r.status, kTimedOut) << "hangs";
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string inc = ReadFile("hostile.inc");
    ASSERT_GE(inc.size(), 6u);
    EXPECT_EQ(inc.substr(inc.size() - 6), "}\r\n}\r\n");
    EXPECT_NE(ReadFile("hostile.pov").find("#include \"hostile.inc\""), std::string::npos);
  }
}

}  // namespace
}  // namespace hillcast::testing
