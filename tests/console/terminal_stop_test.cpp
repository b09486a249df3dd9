// The interactive tool's endings that the terminal cannot hide: a terminal
// that cannot show the form, signals in every phase and how fast they act,
// what stands at the output names, and limits of memory.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "address_sanitizer.h"
#include "terminal_fault_support.h"
#include "terminal_phases.h"
#include "tmux_pane.h"

namespace hillcast::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

// ------------------------------------------- terminals that cannot be used

struct TermCase {
  const char* term;
  const char* message;
};

// Refused like an unknown terminal: status 1, a message, nothing drawn.
TEST(TerminalStop, TerminalsThatCannotPlaceTheCursorAreRefused) {
  const TermCase cases[] = {
      {"dumb", "hillcast: this terminal (TERM=dumb) cannot place the cursor or clear the screen"},
      {"hillcast-no-such-terminal", "hillcast: this terminal type is not known to curses"},
  };
  for (const TermCase& c : cases) {
    SCOPED_TRACE(c.term);
    TmuxPane pane;
    pane.Line("stty -a > stty.before; TERM=" + std::string(c.term) + " " + kHillcast +
              " 2> err.txt; echo EXIT=$?; stty -a > stty.after; echo SAVED=$((6*7))");
    EXPECT_EQ(pane.WaitForExitCode(), 1) << pane.Screen();
    ExpectTerminalRestored(pane);
    EXPECT_EQ(FileText(pane.dir() / "err.txt"), std::string(c.message) + "\n");
    // Nothing but the shell's lines: the command, its status, the mark.
    EXPECT_EQ(pane.Screen().find("HILLCAST"), std::string::npos) << pane.Screen();
  }
}

// ---------------------------------------------- signals, and how fast they act

struct StopCase {
  const char* name;
  int signal_number;
  Phase phase;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class SignalInPhase : public ::testing::TestWithParam<StopCase> {};

// At the final wait the new pair is in place before the signal comes; the
// status tells the signal all the same.
TEST_P(SignalInPhase, EndsAtOnceAndLeavesTheEarlierPair) {
  const StopCase& c = GetParam();
  TmuxPane pane;
  StartTool(pane);
  const int pid = pane.ChildPid();
  ASSERT_GT(pid, 0);
  PlantEarlierPair(pane.dir());
  Reach(pane, c.phase);
  if (HasFatalFailure() || IsSkipped()) return;
  const auto sent = std::chrono::steady_clock::now();
  kill(pid, c.signal_number);
  ASSERT_TRUE(WaitUntil([&] { return ProcessEnded(pid); }, seconds(15)));
  const auto took =
      std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - sent);
  // Within 100 ms on an idle machine; the bound leaves room for one loaded
  // with other tests (the fault this guards against took minutes).
  EXPECT_LT(took.count(), 10000) << took.count() << " ms";
  EXPECT_EQ(pane.WaitForExitCode(), c.signal_number == SIGINT ? 255 : 128 + c.signal_number);
  ExpectTerminalRestored(pane);
  // Only the break key echoes "^C"; a signal from outside ends quietly.
  if (c.signal_number != SIGINT) {
    EXPECT_EQ(pane.Screen().find("^C"), std::string::npos) << pane.Screen();
  }
  ExpectEarlierPairAlone(pane.dir(), c.phase);
  if (c.phase == Phase::kFinalWait) ExpectShortRunsPair(pane.dir());
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, SignalInPhase,
    ::testing::Values(StopCase{"SigintInTheForm", SIGINT, Phase::kForm},
                      StopCase{"SigintInTheSweep", SIGINT, Phase::kSweep},
                      StopCase{"SigintAtTheFinalWait", SIGINT, Phase::kFinalWait},
                      StopCase{"SigtermInTheForm", SIGTERM, Phase::kForm},
                      StopCase{"SigtermInTheSweep", SIGTERM, Phase::kSweep},
                      StopCase{"SigtermAtTheFinalWait", SIGTERM, Phase::kFinalWait},
                      StopCase{"SighupInTheForm", SIGHUP, Phase::kForm},
                      StopCase{"SighupInTheSweep", SIGHUP, Phase::kSweep},
                      StopCase{"SighupAtTheFinalWait", SIGHUP, Phase::kFinalWait}),
    [](const ::testing::TestParamInfo<StopCase>& p) { return std::string(p.param.name); });

// ------------------------------------------------ what stands at the names

// A FIFO at an output name once hung the tool for good; now it is replaced
// like a symbolic link, and the run ends as any other.
TEST(TerminalStop, AFifoAndALinkAtTheNamesAreReplaced) {
  TmuxPane pane;
  ASSERT_EQ(mkfifo((pane.dir() / "demo.inc").c_str(), 0666), 0);
  std::ofstream(pane.dir() / "victim") << "not ours";
  fs::create_symlink(pane.dir() / "victim", pane.dir() / "demo.pov");
  StartTool(pane);
  for (const std::string_view field : kShortRun) pane.Line(field);
  ASSERT_TRUE(pane.WaitForText("Ready! Press any key to exit.", seconds(20))) << pane.Screen();
  pane.Type("q");
  EXPECT_EQ(pane.WaitForExitCode(), 0);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(pane.dir() / "demo.inc")));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(pane.dir() / "demo.pov")));
  EXPECT_EQ(FileText(pane.dir() / "victim"), "not ours");
  EXPECT_NE(FileText(pane.dir() / "demo.pov").find("#include \"demo.inc\""), std::string::npos);
}

// -------------------------------------------------------- limits of memory

// Under an address-space limit the form either runs to its end or ends with
// run-time error 203; never an abort, and the terminal is given back.
TEST(TerminalStop, AddressSpaceLimitsEndWithTheFilesOrError203) {
  if (kSanitizerShadow) GTEST_SKIP() << "an address-space limit would measure the sanitizer";
  for (const int megabytes : {8, 16, 40, 100, 300}) {
    SCOPED_TRACE(std::to_string(megabytes) + " MB");
    TmuxPane pane;
    pane.Line(CommandLine("prlimit --as=" + std::to_string(megabytes << 20) + " "));
    const bool form =
        pane.WaitFor([&] { return FormWaitsForTheFormula(pane) || pane.ExitCode() >= 0; });
    ASSERT_TRUE(form) << pane.Screen();
    if (FormWaitsForTheFormula(pane)) {
      for (const std::string_view field :
           {"sin(x)*z", "-1", "-1", "1", "1", "200", "200", "demo"}) {
        pane.Line(field);
      }
      pane.WaitFor(
          [&] { return pane.Screen().find("Ready!") != std::string::npos || pane.ExitCode() >= 0; },
          seconds(20));
      if (pane.Screen().find("Ready!") != std::string::npos) pane.Type("q");
    }
    const int status = pane.WaitForExitCode();
    EXPECT_TRUE(status == 0 || status == 203) << status << "\n" << pane.Screen();
    if (status == 203) {
      EXPECT_TRUE(pane.WaitForText("Runtime error 203 at 0000:0000.")) << pane.Screen();
    }
    ExpectTerminalRestored(pane);
  }
}

}  // namespace
}  // namespace hillcast::testing
