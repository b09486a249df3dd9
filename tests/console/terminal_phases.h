// The phases a fault test brings the interactive tool to before it strikes,
// and the earlier pair of files that a stopped run must leave as it was.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "terminal_fault_support.h"
#include "tmux_pane.h"

namespace hillcast::testing {

// The long sweep: 24 sines and cosines in every evaluation, and about 2.6 GB
// of mesh if it ran to its end; it takes seconds.
inline constexpr std::string_view kLongSweep[] = {
    "sin(sin(sin(sin(sin(sin(sin(sin(sin(sin(sin(sin(x))))))))))))*"
    "cos(cos(cos(cos(cos(cos(cos(cos(cos(cos(cos(cos(z))))))))))))",
    "-1",
    "-1",
    "1",
    "1",
    "2000",
    "2000",
    "big"};
inline constexpr std::string_view kShortRun[] = {"x*z", "-1", "-1", "1", "1", "4", "4", "demo"};

enum class Phase { kForm, kSweep, kFinalWait };

inline const char* PhaseName(Phase phase) {
  switch (phase) {
    case Phase::kForm: return "the form";
    case Phase::kSweep: return "the sweep";
    case Phase::kFinalWait: return "the final wait";
  }
  return "";
}

inline void TypeAll(const TmuxPane& pane, const std::string_view (&fields)[8]) {
  for (const std::string_view field : fields) pane.Line(field);
}

// Brings the started tool to `phase`: the sweep once it shows a figure of
// 1 % or more, so that it is live and the include file is being written.
// The caller returns when this fails or skips.
inline void Reach(const TmuxPane& pane, Phase phase) {
  switch (phase) {
    case Phase::kForm: return;
    case Phase::kSweep:
      TypeAll(pane, kLongSweep);
      ASSERT_TRUE(pane.WaitFor(
          [&] {
            return ProgressFigure(pane) >= 1 ||
                   pane.Screen().find("are free here") != std::string::npos;
          },
          std::chrono::seconds(20)))
          << pane.Screen();
      if (ProgressFigure(pane) < 1) GTEST_SKIP() << "not enough free space for the long sweep";
      return;
    case Phase::kFinalWait:
      TypeAll(pane, kShortRun);
      ASSERT_TRUE(pane.WaitForText("Ready! Press any key to exit.")) << pane.Screen();
      return;
  }
}

// The pair an earlier run left, which a stopped run must leave byte for byte.
inline void PlantEarlierPair(const std::filesystem::path& dir) {
  std::ofstream(dir / "big.pov", std::ios::binary) << "earlier scene\r\n";
  std::ofstream(dir / "big.inc", std::ios::binary) << "earlier mesh\r\n";
}

// The earlier pair as it was, and no temporary file beside it (the folder
// also holds the records of the terminal's settings, and after `reached`
// the final wait the short run's own pair).
inline void ExpectEarlierPairAlone(const std::filesystem::path& dir,
                                   Phase reached = Phase::kSweep) {
  EXPECT_EQ(FileText(dir / "big.pov"), "earlier scene\r\n");
  EXPECT_EQ(FileText(dir / "big.inc"), "earlier mesh\r\n");
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    const bool short_run =
        reached == Phase::kFinalWait && (name == "demo.pov" || name == "demo.inc");
    EXPECT_TRUE(name == "big.pov" || name == "big.inc" || short_run || name.rfind("stty.", 0) == 0)
        << "left behind: " << name;
  }
}

// At the final wait the short run's pair is in place already (committed
// before "Ready!"): an ending there leaves it whole, as the batch tool
// writes it.
inline void ExpectShortRunsPair(const std::filesystem::path& dir) {
  const std::filesystem::path batch = dir / "batch";
  std::filesystem::create_directory(batch);
  const BatchRun reference =
      RunBatchIn(batch, {kShortRun[0], kShortRun[1], kShortRun[2], kShortRun[3], kShortRun[4],
                         kShortRun[5], kShortRun[6], kShortRun[7]});
  ASSERT_EQ(reference.status, 0) << reference.output;
  for (const char* file : {"demo.pov", "demo.inc"}) {
    EXPECT_EQ(FileText(dir / file), FileText(batch / file)) << file;
  }
  std::filesystem::remove_all(batch);
}

}  // namespace hillcast::testing
