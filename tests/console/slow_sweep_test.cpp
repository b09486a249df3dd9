// The interactive tool under tmux while something has to reach the screen
// between two of the sweep's own updates: the figures of one slow row, and
// the redraw after a resize or a SIGWINCH whose terminal ends at the size it
// began with. The sweep's speed depends on the machine, so every test waits
// on what the screen shows, with generous bounds, and ends the run with
// Ctrl+C once it has seen enough.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "terminal_fault_support.h"
#include "terminal_phases.h"
#include "tmux_pane.h"

namespace hillcast::testing {
namespace {

using std::chrono::seconds;

// One row of 600 cells, each point a power of 2147483647 steps that takes
// milliseconds: the row is sampled for seconds before the writer can write
// any of it.
constexpr std::string_view kSlowRow[] = {
    "(1+x/25000000)^2147483647", "-1", "-1", "0.5", "1", "600", "1", "slow"};

// Waits until the sweep runs: the tool has started its worker threads.
bool SweepRuns(const TmuxPane& pane, int pid) {
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  return pane.WaitFor(
      [&] {
        std::error_code gone;
        auto entries = std::filesystem::directory_iterator(tasks, gone);
        return !gone && std::distance(begin(entries), end(entries)) > 1;
      },
      seconds(60));
}

// Ends the run wherever it is: in the form, the sweep or the final wait.
void EndTheRun(const TmuxPane& pane) {
  pane.Press("C-c");
  EXPECT_EQ(pane.WaitForExitCode(), 255) << pane.Screen();
  ExpectTerminalRestored(pane);
}

TEST(SlowSweep, ARowShowsItsFiguresAsItsCellsAreSampled) {
  TmuxPane pane;
  StartTool(pane);
  TypeAll(pane, kSlowRow);
  // The figures as the box shows them, each change once.
  std::vector<int> shown;
  const bool three_figures = pane.WaitFor(
      [&] {
        const int figure = ProgressFigure(pane);
        if (figure >= 0 && figure < 100 && (shown.empty() || shown.back() != figure)) {
          shown.push_back(figure);
        }
        return shown.size() >= 3 || figure == 100;
      },
      seconds(120));
  ASSERT_TRUE(three_figures) << pane.Screen();
  ASSERT_GE(shown.size(), 3u) << "the row's figures did not reach the screen before its end\n"
                              << pane.Screen();
  for (std::size_t i = 1; i < shown.size(); ++i) {
    EXPECT_GT(shown[i], shown[i - 1]) << "the box went back";
  }
  EndTheRun(pane);
}

TEST(SlowSweep, AResizeUndoneBetweenTwoUpdatesIsRedrawnWhole) {
  TmuxPane pane;
  StartTool(pane);
  const int pid = pane.ChildPid();
  ASSERT_GT(pid, 0);
  TypeAll(pane, kSlowRow);
  ASSERT_TRUE(SweepRuns(pane, pid)) << pane.Screen();
  Resize(pane, 50, 15);  // rows 16 to 25 and columns 51 to 80 are dropped
  Resize(pane, 80, 25);
  EXPECT_TRUE(pane.WaitFor([&] { return WholeFormShown(pane); }, seconds(10))) << pane.Screen();
  EndTheRun(pane);
}

// A closed terminal that SIGHUP cannot tell (a parent blocked it): the tool
// finds the hangup itself and ends as for SIGHUP, its workers too, also in
// the middle of a row that would take minutes.
TEST(SlowSweep, AClosedTerminalEndsALongRowAtOnceWithSighupBlocked) {
  if (!HavePerl()) GTEST_SKIP() << "perl is needed to block SIGHUP";
  constexpr std::string_view kLongRow[] = {
      "(1+x/25000000)^2147483647", "-1", "-1", "0.5", "1", "30000", "1", "slow"};
  TmuxPane pane;
  StartTool(pane, kSighupBlocked);
  const int pid = pane.ChildPid();
  ASSERT_GT(pid, 0);
  TypeAll(pane, kLongRow);
  ASSERT_TRUE(SweepRuns(pane, pid)) << pane.Screen();
  TmuxCommand(pane, "kill-pane");
  EXPECT_TRUE(WaitUntil([&] { return ProcessEnded(pid); }, seconds(10)))
      << "the tool still samples its row after the terminal closed";
  EXPECT_TRUE(WaitUntil([&] { return ProcessesIn(pane.dir()).empty(); }, seconds(10)));
  if (!ProcessEnded(pid)) kill(pid, SIGKILL);
  for (const auto& entry : std::filesystem::directory_iterator(pane.dir())) {
    EXPECT_EQ(entry.path().filename().string().rfind("stty.", 0), 0u)
        << "left behind: " << entry.path().filename();
  }
}

// The screen cleared behind the tool's back, then a SIGWINCH with the terminal at
// its size: the tool cannot know what the terminal dropped, so every
// SIGWINCH sends the whole screen again.
struct SignalPhase {
  const char* name;
  Phase phase;
};

void PrintTo(const SignalPhase& c, std::ostream* out) { *out << c.name; }

std::string SignalPhaseName(const ::testing::TestParamInfo<SignalPhase>& param) {
  return param.param.name;
}

class SigwinchAtTheSameSize : public ::testing::TestWithParam<SignalPhase> {};

TEST_P(SigwinchAtTheSameSize, RedrawsTheWholeScreen) {
  const SignalPhase& c = GetParam();
  TmuxPane pane;
  StartTool(pane);
  const int pid = pane.ChildPid();
  ASSERT_GT(pid, 0);
  if (c.phase == Phase::kSweep) {
    TypeAll(pane, kSlowRow);
    ASSERT_TRUE(SweepRuns(pane, pid)) << pane.Screen();
  } else {
    Reach(pane, c.phase);
    if (HasFatalFailure()) return;
  }
  const std::string tty = TmuxCommand(pane, "display -p '#{pane_tty}'");
  ASSERT_FALSE(tty.empty());
  // The cursor stays where the tool put it: curses moves it only as needed.
  std::ofstream(tty.substr(0, tty.find('\n'))) << "\033[2J" << std::flush;
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Row(1) == std::string(80, ' '); })) << pane.Screen();
  ASSERT_EQ(kill(pid, SIGWINCH), 0);
  EXPECT_TRUE(pane.WaitFor([&] { return WholeFormShown(pane); }, seconds(10)))
      << "no redraw after a SIGWINCH during " << PhaseName(c.phase) << "\n"
      << pane.Screen();
  if (c.phase == Phase::kForm) {
    EXPECT_EQ(pane.Cursor(), std::make_pair(11, 10));
  }
  if (c.phase == Phase::kFinalWait) {
    EXPECT_EQ(pane.Text(40, 22, 29), "Ready! Press any key to exit.");
    EXPECT_EQ(pane.Cursor(), std::make_pair(69, 22));
  }
  EndTheRun(pane);
}

INSTANTIATE_TEST_SUITE_P(Terminal, SigwinchAtTheSameSize,
                         ::testing::Values(SignalPhase{"InTheForm", Phase::kForm},
                                           SignalPhase{"DuringASlowRow", Phase::kSweep},
                                           SignalPhase{"AtTheFinalWait", Phase::kFinalWait}),
                         SignalPhaseName);

}  // namespace
}  // namespace hillcast::testing
