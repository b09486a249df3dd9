// The interactive tool when its terminal misbehaves: the terminal closed
// under it, resized below 80 x 25, keys arriving faster than they are drawn,
// a break or a terminating signal in the middle of a long sweep.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "terminal_fault_support.h"
#include "terminal_phases.h"
#include "tmux_pane.h"

namespace hillcast::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

// ------------------------------------------------------ the terminal closed

struct PaneKill {
  const char* name;
  Phase phase;
  bool sighup_blocked;
};

void PrintTo(const PaneKill& c, std::ostream* out) { *out << c.name; }

std::string PaneKillName(const ::testing::TestParamInfo<PaneKill>& param) {
  return param.param.name;
}

class KilledPane : public ::testing::TestWithParam<PaneKill> {};

TEST_P(KilledPane, EndsTheToolWithinSecondsAndLeavesNoProcess) {
  const PaneKill& c = GetParam();
  if (c.sighup_blocked && !HavePerl()) GTEST_SKIP() << "perl is needed to block SIGHUP";
  TmuxPane pane;
  // The leak check at the end of a sanitized build's run stops the process
  // with a tracer of its own, which now and then never ends once the
  // terminal and the shell are gone (two processes left for good); how the
  // tool ends is what counts here, and its leaks are checked in every other
  // run.
  const std::string no_leak_check = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 ";
  StartTool(pane, no_leak_check + (c.sighup_blocked ? kSighupBlocked : ""));
  const int pid = pane.ChildPid();
  ASSERT_GT(pid, 0);
  PlantEarlierPair(pane.dir());
  Reach(pane, c.phase);
  if (HasFatalFailure() || IsSkipped()) return;
  TmuxCommand(pane, "kill-pane");
  // Within a second on an idle machine; the bound, that of the stop tests,
  // leaves room for one loaded with other tests (the fault this guards
  // against left the tool running for good).
  EXPECT_TRUE(WaitUntil([&] { return ProcessEnded(pid); }, seconds(10)))
      << "the tool still runs after its terminal closed during " << PhaseName(c.phase);
  EXPECT_TRUE(WaitUntil([&] { return ProcessesIn(pane.dir()).empty(); }, seconds(10)))
      << ProcessesIn(pane.dir()).size() << " processes are left";
  if (c.phase == Phase::kSweep) ExpectEarlierPairAlone(pane.dir());
  if (!ProcessEnded(pid)) kill(pid, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, KilledPane,
    ::testing::Values(PaneKill{"DuringTheForm", Phase::kForm, false},
                      PaneKill{"DuringTheSweep", Phase::kSweep, false},
                      PaneKill{"DuringTheFinalWait", Phase::kFinalWait, false},
                      PaneKill{"DuringTheFormWithSighupBlocked", Phase::kForm, true},
                      PaneKill{"DuringTheSweepWithSighupBlocked", Phase::kSweep, true},
                      PaneKill{"DuringTheFinalWaitWithSighupBlocked", Phase::kFinalWait, true}),
    PaneKillName);

// ------------------------------------------------------------ the break key

// The screen row that shows the progress box's "DONE", 0 if none does.
int FigureRow(const TmuxPane& pane) {
  for (int row = 1; row <= 25; ++row) {
    if (pane.Text(5, row, 4) == "DONE") return row;
  }
  return 0;
}

TEST(TerminalFault, CtrlCDuringALiveSweepLeavesTheEarlierFiles) {
  TmuxPane pane;
  StartTool(pane);
  PlantEarlierPair(pane.dir());
  Reach(pane, Phase::kSweep);
  if (HasFatalFailure() || IsSkipped()) return;
  pane.Press("C-c");
  EXPECT_EQ(pane.WaitForExitCode(), 255) << pane.Screen();
  // "^C" where the sweep's cursor stood: behind the figure in the box, or at
  // the start of the line below it when the break came just after a row's end
  // (the shell's lines after the tool then scroll the screen up by one).
  const int row = FigureRow(pane);
  ASSERT_GT(row, 0) << pane.Screen();
  EXPECT_TRUE(pane.Text(13, row, 2) == "^C" || pane.Text(1, row + 1, 2) == "^C") << pane.Screen();
  ExpectTerminalRestored(pane);
  ExpectEarlierPairAlone(pane.dir());
}

// ---------------------------------------------------------------- resizing

struct SmallSize {
  int columns;
  int rows;
};

void PrintTo(const SmallSize& size, std::ostream* out) { *out << size.columns << "x" << size.rows; }

std::string SmallSizeName(const ::testing::TestParamInfo<SmallSize>& param) {
  return std::to_string(param.param.columns) + "x" + std::to_string(param.param.rows);
}

class ResizedForm : public ::testing::TestWithParam<SmallSize> {};

TEST_P(ResizedForm, CarriesOnAndIsRedrawnWhenBigEnoughAgain) {
  TmuxPane pane;
  StartTool(pane);
  pane.Type("x+z");
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Cursor() == std::make_pair(14, 10); }));
  Resize(pane, GetParam().columns, GetParam().rows);
  pane.Type("*2");  // typed while the terminal is too small
  std::this_thread::sleep_for(milliseconds(200));
  Resize(pane, 80, 25);
  ExpectWholeForm(pane);
  // The fields may reach the screen a moment after the frame (a loaded
  // machine, a sanitizer build): wait for them rather than look once.
  EXPECT_TRUE(pane.WaitFor([&] { return pane.Text(11, 10, 6) == "x+z*2 "; })) << pane.Screen();
  EXPECT_TRUE(pane.WaitFor([&] { return pane.Cursor() == std::make_pair(16, 10); }))
      << pane.Screen();
  // The run goes on to its normal end.
  pane.Line("");
  TypeFields(pane, {"-1", "-1", "1", "1", "3", "3", "demo"});
  ASSERT_TRUE(pane.WaitForText("Ready! Press any key to exit.")) << pane.Screen();
  pane.Type("q");
  EXPECT_EQ(pane.WaitForExitCode(), 0) << pane.Screen();
  ExpectTerminalRestored(pane);
  EXPECT_NE(FileText(pane.dir() / "demo.inc").find("// formula: x+z*2"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Terminal, ResizedForm,
                         ::testing::Values(SmallSize{79, 25}, SmallSize{80, 24}, SmallSize{60, 20},
                                           SmallSize{20, 5}, SmallSize{1, 1}, SmallSize{120, 40}),
                         SmallSizeName);

TEST(TerminalFault, AResizeDuringTheSweepAndTheFinalWaitIsFollowed) {
  TmuxPane pane;
  StartTool(pane);
  TypeFields(pane, {"sin(x)*cos(z)", "-1", "-1", "1", "1", "600", "600", "mid"});
  ASSERT_TRUE(pane.WaitFor([&] { return ProgressFigure(pane) >= 1; }, seconds(20)))
      << pane.Screen();
  Resize(pane, 40, 10);
  std::this_thread::sleep_for(milliseconds(200));
  Resize(pane, 80, 25);
  ASSERT_TRUE(pane.WaitForText("Ready! Press any key to exit.", seconds(30))) << pane.Screen();
  ExpectWholeForm(pane);
  EXPECT_EQ(pane.Text(5, 22, 9), "DONE 100%");
  // While the tool waits for the last key, nothing else draws the screen.
  Resize(pane, 20, 5);
  std::this_thread::sleep_for(milliseconds(200));
  Resize(pane, 80, 25);
  ExpectWholeForm(pane);
  EXPECT_EQ(pane.Text(40, 22, 29), "Ready! Press any key to exit.");
  EXPECT_EQ(pane.Cursor(), std::make_pair(69, 22));
  pane.Type("q");
  EXPECT_EQ(pane.WaitForExitCode(), 0) << pane.Screen();
  EXPECT_EQ(pane.Text(1, 1, 36), "Thanx for using HILLCAST. Goodbye...");
  ExpectTerminalRestored(pane);
  fs::remove(pane.dir() / "mid.inc");
}

// ------------------------------------------------------- keys in a burst

TEST(TerminalFault, AWholeSessionTypedAtOnceEndsWithTheRightFiles) {
  TmuxPane pane;
  fs::create_directory(pane.dir() / "batch");
  const BatchRun reference =
      RunBatchIn(pane.dir() / "batch", {"2*sin(x)+z^2", "-1", "-1", "1", "1", "10", "8", "demo"});
  ASSERT_EQ(reference.status, 0) << reference.output;
  StartTool(pane);
  // Junk past the line's capacity, erased with Ctrl+A; a refused formula
  // brought back with Ctrl+F and mended; an unreadable number; the name; and
  // the key for the final wait, all in one write.
  const std::string keys = std::string(3000, 'y') + "\x01" + "2*sin(x)+z^^2\r" + "\x06\x7f\x7f" +
                           "2\r" + "1,5\r-1\r" + "abc\x01-1\r" + "1\r1\r10\r8\rdemo\r" + "q";
  pane.Type(keys);
  EXPECT_EQ(pane.WaitForExitCode(), 0) << pane.Screen();
  ExpectTerminalRestored(pane);
  // The last key was left for the shell.
  EXPECT_TRUE(pane.WaitForText("$ q")) << pane.Screen();
  for (const char* file : {"demo.pov", "demo.inc"}) {
    EXPECT_EQ(FileText(pane.dir() / file), FileText(pane.dir() / "batch" / file)) << file;
  }
}

// Keys typed ahead of the final wait are not the tool's: the first ends the
// wait, and the shell reads every one of them once the tool has ended.
struct KeysForTheShell {
  const char* name;
  const char* keys;  // typed right after the name's Enter, during the sweep
  bool shell_ends;   // else the shell shows "TYPED=48"
};

void PrintTo(const KeysForTheShell& c, std::ostream* out) { *out << c.name; }

class KeysAfterTheFields : public ::testing::TestWithParam<KeysForTheShell> {};

TEST_P(KeysAfterTheFields, GoToTheShell) {
  const KeysForTheShell& c = GetParam();
  TmuxPane pane;
  StartTool(pane);
  const std::string fields = "x*z\r-1\r-1\r1\r1\r4\r4\rdemo\r";
  pane.Type(fields + c.keys);
  if (c.shell_ends) {
    // has-session says nothing while the session lives; the pane's shell
    // was its only program.
    EXPECT_TRUE(pane.WaitFor([&] { return !TmuxCommand(pane, "has-session").empty(); }));
    EXPECT_NE(FileText(pane.dir() / "stty.after"), "") << "the shell ended before the tool";
    return;
  }
  EXPECT_EQ(pane.WaitForExitCode(), 0) << pane.Screen();
  ExpectTerminalRestored(pane);
  EXPECT_TRUE(pane.WaitForText("TYPED=48")) << pane.Screen();
}

INSTANTIATE_TEST_SUITE_P(Terminal, KeysAfterTheFields,
                         ::testing::Values(KeysForTheShell{"ALineEndedWithEnterRunsAsACommand",
                                                           "echo TYPED=$((6*8))\r", false},
                                           KeysForTheShell{"CtrlDEndsTheShell", "\x04", true}),
                         [](const ::testing::TestParamInfo<KeysForTheShell>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace hillcast::testing
