#include "job/job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../sampler/reference_sweep.h"
#include "formula/compile_formula.h"
#include "temp_dir.h"

namespace hillcast {
namespace {

using testing::ReadFile;
using testing::TempDir;

// Records the progress figures as "0 5 10 | 15 ..." with "|" at row ends.
class RecordingProgress final : public ProgressSink {
 public:
  void ShowFigure(int figure, std::uint64_t) override { text += std::to_string(figure) + " "; }
  void EndRow() override { text += "| "; }
  void ShowDone() override { text += "100"; }
  void ShowFigureAhead(int figure) override { ahead.push_back(figure); }
  std::string text;
  std::vector<int> ahead;  // the figures ahead of the writer, as given
};

RunParameters Params(const std::string& formula, Extended x1, Extended z1, Extended x2, Extended z2,
                     int xs, int zs) {
  RunParameters p;
  p.Formula = formula;
  p.x1 = Real6::Store(x1).value();
  p.z1 = Real6::Store(z1).value();
  p.x2 = Real6::Store(x2).value();
  p.z2 = Real6::Store(z2).value();
  p.Xsteps = static_cast<std::int16_t>(xs);
  p.Zsteps = static_cast<std::int16_t>(zs);
  p.SceneName = "demo";
  return p;
}

// The job of already read fields; the planning must accept it.
Job Planned(const RunParameters& p, const JobOptions& options) {
  PreparedJob prepared = PlanJob(p, options);
  if (const JobRefusal* refusal = std::get_if<JobRefusal>(&prepared)) {
    ADD_FAILURE() << "refused: " << refusal->message;
    return std::get<Job>(PlanJob(Params("x", 0, 0, 1, 1, 1, 1), {}));
  }
  return std::get<Job>(std::move(prepared));
}

// The planning's message, or nothing when it accepts the job.
std::optional<std::string> RefusalOf(const RunParameters& p, const JobOptions& options) {
  const PreparedJob prepared = PlanJob(p, options);
  if (const JobRefusal* refusal = std::get_if<JobRefusal>(&prepared)) return refusal->message;
  return std::nullopt;
}

// The records between the include file's six header lines and its closing line.
std::string Records(const std::string& inc, bool closed) {
  std::size_t pos = 0;
  for (int i = 0; i < 6; ++i) pos = inc.find("\r\n", pos) + 2;
  std::string body = inc.substr(pos);
  if (closed) {
    EXPECT_EQ(body.substr(body.size() - 3), "}\r\n");
    body.resize(body.size() - 3);
  }
  return body;
}

struct SweepCase {
  const char* formula;
  Extended x1, z1, x2, z2;
  int xs, zs;
  int decimals;
};

void PrintTo(const SweepCase& c, std::ostream* os) {
  *os << c.formula << " over " << static_cast<double>(c.x1) << ".." << static_cast<double>(c.x2)
      << " x " << static_cast<double>(c.z1) << ".." << static_cast<double>(c.z2) << ", " << c.xs
      << " x " << c.zs << " cells, " << c.decimals << " decimals";
}

class SweepMatchesReference : public ::testing::TestWithParam<SweepCase> {};

TEST_P(SweepMatchesReference, AtEveryThreadCount) {
  const SweepCase& c = GetParam();
  const RunParameters p = Params(c.formula, c.x1, c.z1, c.x2, c.z2, c.xs, c.zs);
  const CompiledFormula f = CompileFormula(c.formula);
  bool failed = false;
  std::string figures;
  const std::string expected =
      reference::Sweep(f, {p.x1, p.z1, p.x2, p.z2, c.xs, c.zs, c.decimals}, &figures, &failed);
  for (unsigned threads : {1u, 2u, 3u, 8u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    TempDir dir;
    RecordingProgress progress;
    bool threw = false;
    try {
      RunJob(Planned(p, {c.decimals, threads, false}), progress);
    } catch (const FormulaFailure&) {
      threw = true;
    }
    EXPECT_EQ(threw, failed);
    if (failed) {
      // The cells before the failing one were written (their figures were
      // shown), and the stop took them away again.
      EXPECT_EQ(progress.text, figures);
      EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    } else {
      EXPECT_EQ(Records(ReadFile("demo.inc"), true), expected);
      EXPECT_EQ(progress.text, figures + "100");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Grids, SweepMatchesReference,
    ::testing::Values(SweepCase{"2*sin(x)+z^2", -1, -1, 1, 1, 10, 10, 2},
                      SweepCase{"2*sin(x)+z^2", 1, 1, -1, -1, 7, 3, 2},  // reversed bounds
                      SweepCase{"x*z-sqrt(x^2+z^2)", -3, -2, 5, 4, 13, 9, 2},
                      SweepCase{"x", 0, 0, 4, 3, 4, 3, 2}, SweepCase{"1", 0, 0, 1, 1, 2, 2, 2},
                      SweepCase{"sin(x*z)/(1+x^2)", -1, -1, 1, 1, 80, 80, 2},  // tiny normals
                      SweepCase{"cos(x)*z", -1, -1, 1, 1, 30, 20, 5},
                      SweepCase{"sqrt(1-x^2-z^2)", -1, -1, 1, 1, 6, 6, 2},  // no value
                      SweepCase{"ln(x)", 0, 0, 1, 1, 5, 5, 2},              // no value
                      SweepCase{"x+z", -2, -2, 2, 2, 1, 1, 2},
                      SweepCase{"x^3-3*x*z^2", -1.5, -1.5, 1.5, 1.5, 33, 17, 3}));

struct FigureCase {
  Extended x1, z1, x2, z2;
  int xs, zs;
  const char* first_figures;  // the start of the recorded sequence
};

void PrintTo(const FigureCase& c, std::ostream* os) {
  *os << static_cast<double>(c.x1) << ".." << static_cast<double>(c.x2) << " x "
      << static_cast<double>(c.z1) << ".." << static_cast<double>(c.z2) << ", " << c.xs << " x "
      << c.zs << " cells";
}

class ProgressFigures : public ::testing::TestWithParam<FigureCase> {};

TEST_P(ProgressFigures, FollowTheAccumulatedPositions) {
  const FigureCase& c = GetParam();
  TempDir dir;
  RecordingProgress progress;
  RunJob(Planned(Params("x", c.x1, c.z1, c.x2, c.z2, c.xs, c.zs), {2, 2, false}), progress);
  EXPECT_EQ(progress.text.substr(0, std::string(c.first_figures).size()), c.first_figures);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, ProgressFigures,
    ::testing::Values(
        FigureCase{0, 0, 1, 1, 2, 10,
                   "0 5 | 10 15 | 20 25 | 30 35 | 40 45 | 50 55 | 60 65 | 70 75 | 80 85 | 90 95 "
                   "| 100"},
        FigureCase{0, 0, 1, 1, 10, 1, "0 10 20 30 40 50 60 70 80 90 | 100"},
        FigureCase{-2, -2, 2, 2, 10, 10, "0 0 1 2 3 4 6 6 7 8 | 9 "},
        FigureCase{0, 0, 0, 1, 10, 3, "| | | 100"},  // rows without cells
        FigureCase{0, 0, 1, 0, 10, 3, "100"}));      // no row at all

// While the writer waits for a slow row, the sink hears the figures the
// workers have reached: cell by cell, never back, and only figures the
// writer itself shows later. Each point of this formula takes milliseconds.
TEST(Job, ASlowRowReportsItsFiguresAheadOfTheWriter) {
  for (const MeshFormat format : {MeshFormat::kUnion, MeshFormat::kMesh2}) {
    SCOPED_TRACE(format == MeshFormat::kUnion ? "union" : "mesh2");
    TempDir dir;
    RecordingProgress progress;
    JobOptions options{2, 2, false};
    options.format = format;
    RunJob(Planned(Params("(1+x/25000000)^2147483647", -1, -1, 0.5, 1, 8, 2), options), progress);
    std::vector<int> figures;  // the writer's
    std::istringstream words(progress.text);
    for (std::string word; words >> word;) {
      if (word != "|" && word != "100") figures.push_back(std::stoi(word));
    }
    ASSERT_EQ(figures.size(), 16u) << progress.text;
    std::vector<int> ahead;
    for (const int figure : progress.ahead) {
      if (figure >= 0) ahead.push_back(figure);
    }
    ASSERT_GE(std::set<int>(ahead.begin(), ahead.end()).size(), 2u)
        << "the rows' progress did not show as it went";
    EXPECT_TRUE(std::is_sorted(ahead.begin(), ahead.end()));
    for (const int figure : ahead) {
      EXPECT_NE(std::find(figures.begin(), figures.end(), figure), figures.end()) << figure;
    }
  }
}

TEST(Job, EmptyGridWritesAnEmptyUnion) {
  TempDir dir;
  NullProgress progress;
  RunJob(Planned(Params("x", 1, 0, 1, 1, 5, 5), {}), progress);
  EXPECT_EQ(ReadFile("demo.inc"),
            "// This scene was created using Quorvath`s HILLCAST 2.1\r\n// formula: x\r\n\r\n"
            "#declare demo=\r\nunion\r\n{\r\n}\r\n");
}

TEST(Job, SceneFileOfTheWorkedExample) {
  TempDir dir;
  NullProgress progress;
  RunJob(Planned(Params("x*z", -1, -1, 1, 1, 10, 10), {}), progress);
  const std::string pov = ReadFile("demo.pov");
  EXPECT_NE(pov.find("\r\n#include \"demo.inc\"\r\n"), std::string::npos);
  EXPECT_NE(pov.find("\r\n\tlocation <1.00, 2, -2.00>\r\n"), std::string::npos);
  EXPECT_NE(pov.find("\r\n\tlook_at <0.00, 0.00, 0.00>\r\n"), std::string::npos);
  EXPECT_NE(pov.find("\r\n\t<0.00, 3, -1.40>\r\n"), std::string::npos);
  int lines = 0;
  for (char ch : pov) lines += ch == '\n';
  EXPECT_EQ(lines, 32);
}

TEST(Job, NormalsOfConstantAndLinearFormulas) {
  struct Case {
    const char* formula;
    int steps;
    const char* normal;
  } cases[] = {{"1", 2, "<0.00, -1.00, 0.00>"},  // steps of 0.5
               {"x", 1, "<4.00, -4.00, 0.00>"},  // steps of 1 over 0..1
               {"z", 1, "<0.00, -4.00, 4.00>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    TempDir dir;
    NullProgress progress;
    RunJob(Planned(Params(c.formula, 0, 0, 1, 1, c.steps, c.steps), {}), progress);
    const std::string inc = ReadFile("demo.inc");
    EXPECT_NE(inc.find(std::string(">, ") + c.normal + ","), std::string::npos)
        << inc.substr(0, 400);
  }
}

TEST(Job, LineCountOfTheIncludeFile) {
  TempDir dir;
  NullProgress progress;
  RunJob(Planned(Params("x", 0, 0, 1, 1, 3, 2), {}), progress);
  const std::string inc = ReadFile("demo.inc");
  int lines = 0;
  for (char ch : inc) lines += ch == '\n';
  EXPECT_EQ(lines, 6 + 24 * 6 + 1);
}

// An earlier pair that a failing run must leave as it was, and nothing else.
void PlantEarlierPair() {
  std::ofstream("demo.pov", std::ios::binary) << "earlier scene\r\n";
  std::ofstream("demo.inc", std::ios::binary) << "earlier mesh\r\n";
}

void ExpectEarlierPairAlone(const TempDir& dir) {
  EXPECT_EQ(ReadFile("demo.pov"), "earlier scene\r\n");
  EXPECT_EQ(ReadFile("demo.inc"), "earlier mesh\r\n");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2) << "no temporary file is left";
}

TEST(Job, FailureNamesThePointAndLeavesTheEarlierFiles) {
  TempDir dir;
  PlantEarlierPair();
  RecordingProgress progress;
  try {
    RunJob(Planned(Params("sqrt(x)", 0, 0, 1, 1, 2, 2), {}), progress);
    FAIL() << "expected a failure";
  } catch (const FormulaFailure& e) {
    EXPECT_EQ(e.failure(), EvalFailure::kSquareRootOfNegative);
    EXPECT_EQ(e.exit_code(), 207);
    EXPECT_NE(std::string(e.what()).find("f(x,z) = sqrt(x) has no value at x = -0.05"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(progress.text.find("100"), std::string::npos);
  ExpectEarlierPairAlone(dir);
}

TEST(Job, FailureAtTheCentreLeavesTheEarlierFiles) {
  TempDir dir;
  PlantEarlierPair();
  NullProgress progress;
  EXPECT_THROW(RunJob(Planned(Params("1/x", -1, -1, 1, 1, 4, 4), {}), progress), FormulaFailure);
  ExpectEarlierPairAlone(dir);
}

TEST(CheckJob, RefusesWhatCannotRun) {
  struct Case {
    RunParameters p;
    const char* words;
  } cases[] = {
      {Params("x", 0, 0, 1, 1, 0, 5), "Xsteps must be at least 1"},
      {Params("x", 0, 0, 1, 1, 5, -3), "Zsteps must be at least 1"},
      {Params("x", -1e38, 0, 1e38, 1, 5, 5), "too wide"},
      // About two units of the last place apart: a fifth of that never moves x1.
      {Params("x", 1e30, 0, 1e30 * (1 + 0x1p-39L), 1, 5, 5), "step is too small"},
      {Params("x", 1, 0, 1.00000001, 1, 32767, 5), "step is too small"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.p.x2));
    const auto message = RefusalOf(c.p, {2, 1, false});
    ASSERT_TRUE(message.has_value()) << c.words;
    EXPECT_NE(message->find(c.words), std::string::npos) << *message;
  }
  EXPECT_FALSE(RefusalOf(Params("x", 0, 0, 1, 1, 5, 5), {}).has_value());
}

TEST(CheckJob, RefusesAGridTheDiskCannotHold) {
  const auto message = RefusalOf(Params("x", 0, 0, 1, 1, 32767, 32767), {2, 1, true});
  ASSERT_TRUE(message.has_value());
  EXPECT_NE(message->find("are free here"), std::string::npos) << *message;
  EXPECT_FALSE(RefusalOf(Params("x", 0, 0, 1, 1, 32767, 32767), {2, 1, false}).has_value());
}

}  // namespace
}  // namespace hillcast
