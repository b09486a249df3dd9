// Every message the form shows fits its row inside the input panel whole:
// the longest texts of each kind, at the farthest columns a line reaches.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "console/form_layout.h"
#include "hostile_formula_cases.h"
#include "job/job.h"
#include "output/povray/pov_standard_includes.h"

namespace hillcast {
namespace {

constexpr std::size_t kMessageWidth = kMessageLastColumn - kMessageColumn + 1;

// The text the form shows for a refused field: "column N: " when the
// refusal points into the formula.
std::string Shown(const FieldReading& reading) {
  const std::string column =
      reading.column > 0 ? "column " + std::to_string(reading.column) + ": " : "";
  return column + reading.message;
}

void ExpectFits(Field field, const std::string& text) {
  RunParameters scratch;
  const FieldReading reading = ReadField(field, text, &scratch);
  if (reading.verdict != FieldVerdict::kRefused) return;
  const std::string shown = Shown(reading);
  EXPECT_LE(shown.size(), kMessageWidth) << shown;
}

TEST(MessageWidth, FormulaMessagesFitAtEveryColumn) {
  std::vector<std::string> formulas;
  for (const testing::BadFormula& c : testing::BadFormulas()) {
    if (testing::Typeable(c.formula)) formulas.push_back(c.formula);
  }
  // The same faults pushed to the end of a full line, with the longest
  // names and operands a message quotes.
  for (const std::string_view tail :
       {"abcdefghijklmnop", "SQRT(x)", "x+*abcdefghijklmnop", "sqrt (x)", "s qrt(x)", "1 2", "x*-y",
        "(x", "x)", "(x)", "1.2.3", "sqrt", "sqrt()", "2abcdefghijkl"}) {
    formulas.push_back(std::string(kFieldTextLimit - tail.size(), ' ') + std::string(tail));
  }
  for (const std::string& formula : formulas) ExpectFits(Field::kFormula, formula);
}

TEST(MessageWidth, NumberAndNameMessagesFit) {
  for (const char* text :
       {"1e39", "-1.7e38", "0", "-32768", "65536", "2147483647", "-2147483648", "-$7FFFFFFF"}) {
    for (const Field field : {Field::kX1, Field::kZ2, Field::kXsteps, Field::kZsteps}) {
      ExpectFits(field, text);
    }
  }
  std::vector<std::string> names = {"",       ".pov",     "White",    "CHSL2RGB", "union",
                                    "sphere", "aa_level", "1abcdefg", "abcdefg/"};
  for (int byte = 1; byte < 256; ++byte)
    names.push_back("abcdefg" + std::string(1, static_cast<char>(byte)));
  for (const char* name : {"colors", "textures", "woodmaps", "stoneold", "makegrass"}) {
    ASSERT_TRUE(IsPovStandardInclude(name));
    names.push_back(name);
  }
  for (const std::string& name : names) ExpectFits(Field::kName, name);
}

TEST(MessageWidth, RefusalsOfTheWholeSetFit) {
  struct Grid {
    Extended x1, z1, x2, z2;
    int xsteps, zsteps;
  } grids[] = {
      {-1e38L, 0, 1e38L, 1, 5, 5},                  // too wide
      {1e30L, 0, 1e30L * (1 + 0x1p-39L), 1, 5, 5},  // a step that does not move x
      {0, 1e30L, 1, 1e30L * (1 + 0x1p-39L), 5, 5},  // ... nor z
      {1, 0, 1.00000001L, 1, 32767, 5},             // positions that advance too little
      {1.6e38L, 0, 1.7e38L, 1, 1, 1},               // beyond the largest number
      {0, 0, 1, 1, 32767, 32767},                   // more than a disk holds
  };
  for (const Grid& g : grids) {
    RunParameters p;
    p.Formula = "x";
    p.SceneName = "a";
    p.x1 = Real6::Store(g.x1).value();
    p.z1 = Real6::Store(g.z1).value();
    p.x2 = Real6::Store(g.x2).value();
    p.z2 = Real6::Store(g.z2).value();
    p.Xsteps = static_cast<std::int16_t>(g.xsteps);
    p.Zsteps = static_cast<std::int16_t>(g.zsteps);
    const PreparedJob prepared = PlanJob(p, JobOptions{18, 1, true});
    if (!std::holds_alternative<JobRefusal>(prepared)) continue;
    const std::string& message = std::get<JobRefusal>(prepared).message;
    EXPECT_LE(message.size(), kMessageWidth) << message;
  }
}

}  // namespace
}  // namespace hillcast
