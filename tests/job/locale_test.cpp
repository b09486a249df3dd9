// The job under locales that write a decimal comma: the same bytes and the
// same messages as in the C locale.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <string>
#include <variant>

#include "common/generated_locale.h"
#include "common/number_text.h"
#include "job/job.h"
#include "temp_dir.h"

namespace hillcast {
namespace {

using testing::GeneratedLocales;
using testing::ReadFile;
using testing::TempDir;

RunParameters Params(const std::string& formula, Extended x2, int steps) {
  RunParameters p;
  p.Formula = formula;
  p.x2 = Real6::Store(x2).value();
  p.z2 = Real6::Store(0.5L).value();
  p.Xsteps = p.Zsteps = static_cast<std::int16_t>(steps);
  p.SceneName = "demo";
  return p;
}

Job Planned(const RunParameters& p, const JobOptions& options = {}) {
  return std::get<Job>(PlanJob(p, options));
}

// The message of a refusal of the whole set, or "".
std::string Refusal(const RunParameters& p) {
  const PreparedJob prepared = PlanJob(p, {});
  return std::holds_alternative<JobRefusal>(prepared) ? std::get<JobRefusal>(prepared).message : "";
}

struct Outcome {
  std::string pov, inc, message, space;
};

// Constant 1 over 0 .. 0.25 by 0 .. 0.5 in 10 x 10 cells: every normal's y
// is -4 x 0.025 x 0.05, a hair beyond -0.005, written "-0.01"; only a correct
// reading of that text keeps the normal from being taken for a zero one and
// scaled up. Then a point without value at x = 0.50, and a grid too large for
// any disk.
Outcome RunAll() {
  Outcome o;
  TempDir dir;
  NullProgress progress;
  RunJob(Planned(Params("1", 0.25L, 10)), progress);
  o.pov = ReadFile("demo.pov");
  o.inc = ReadFile("demo.inc");
  try {
    RunJob(Planned(Params("1/(x-0.5)", 0.5L, 1)), progress);
  } catch (const FormulaFailure& e) {
    o.message = e.what();
  }
  o.space = Refusal(Params("x", 1, 32767));
  return o;
}

class CommaLocale : public ::testing::TestWithParam<const char*> {
 protected:
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_P(CommaLocale, ChangesNoByteAndNoMessage) {
  const Outcome c = RunAll();
  ASSERT_NE(c.inc.find("<0.00, -0.01, 0.00>"), std::string::npos);
  ASSERT_EQ(c.message, "f(x,z) = 1/(x-0.5) has no value at x = 0.50, z = 0.00: division by zero");

  GeneratedLocales locales;
  if (!locales.Make(GetParam())) GTEST_SKIP() << "localedef cannot build " << GetParam();
  setenv("LOCPATH", locales.dir().c_str(), 1);
  ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr);
  unsetenv("LOCPATH");
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");

  EXPECT_EQ(ParseReal("0.5"), 0.5L);
  EXPECT_FALSE(ParseReal("0,5").has_value());
  const Outcome l = RunAll();
  EXPECT_TRUE(l.pov == c.pov) << l.pov;
  EXPECT_TRUE(l.inc == c.inc) << l.inc.substr(0, 400);
  EXPECT_EQ(l.message, c.message);
  // The free space may change meanwhile; the needed space may not.
  EXPECT_EQ(l.space.substr(0, l.space.find(", but")), c.space.substr(0, c.space.find(", but")));
  for (std::size_t comma = l.space.find(','); comma != std::string::npos;
       comma = l.space.find(',', comma + 1)) {
    EXPECT_EQ(l.space[comma + 1], ' ') << l.space;  // a decimal comma has a digit after it
  }
}

std::string LocaleTestName(const ::testing::TestParamInfo<const char*>& locale) {
  return std::string(locale.param).substr(0, 5);
}

INSTANTIATE_TEST_SUITE_P(Generated, CommaLocale, ::testing::ValuesIn(testing::kCommaLocales),
                         LocaleTestName);

}  // namespace
}  // namespace hillcast
