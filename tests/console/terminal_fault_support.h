// Shared by the tests that treat the interactive tool roughly in a real
// terminal: starting it under tmux, reaching tmux itself (resizing, killing
// the pane), and watching the tool's process.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tmux_pane.h"

namespace hillcast::testing {

inline const std::string kHillcast = (BuildDir() / "hillcast").string();
inline const std::string kHillcastBatch = (BuildDir() / "hillcast-batch").string();

// Blocks SIGHUP before it starts the tool, so that the hangup of the terminal
// is all that tells the tool its terminal has gone.
inline const std::string kSighupBlocked =
    "perl -e 'use POSIX; sigprocmask(SIG_BLOCK, POSIX::SigSet->new(SIGHUP)); exec @ARGV' ";

inline bool HavePerl() { return std::system("perl -MPOSIX -e 1 > /dev/null 2>&1") == 0; }

// The tool between two records of the terminal's settings; "SAVED=42" tells
// that the second one is written. `wrapper` goes in front of the tool.
inline std::string CommandLine(const std::string& wrapper = "") {
  return "stty -a > stty.before; " + wrapper + kHillcast +
         "; echo EXIT=$?; stty -a > stty.after; echo SAVED=$((6*7))";
}

inline std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool FormWaitsForTheFormula(const TmuxPane& pane) {
  return pane.Cursor() == std::make_pair(11, 10) &&
         pane.Screen().find("DONE    %") != std::string::npos;
}

// Starts the tool and waits until the form waits for the formula.
inline void StartTool(const TmuxPane& pane, const std::string& wrapper = "") {
  pane.Line(CommandLine(wrapper));
  ASSERT_TRUE(pane.WaitFor([&] { return FormWaitsForTheFormula(pane); })) << pane.Screen();
}

inline void ExpectTerminalRestored(const TmuxPane& pane) {
  ASSERT_TRUE(pane.WaitForText("SAVED=42")) << pane.Screen();
  EXPECT_EQ(FileText(pane.dir() / "stty.before"), FileText(pane.dir() / "stty.after"));
}

inline std::string Output(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 4096> buffer{};
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    output.append(buffer.data(), got);
  pclose(pipe);
  return output;
}

// A tmux command on the pane's own server, which TmuxPane names after the
// test process and the pane's directory.
inline std::string TmuxCommand(const TmuxPane& pane, const std::string& arguments) {
  const std::string socket =
      "hillcast-test-" + std::to_string(getpid()) + "-" + pane.dir().filename().string();
  return Output("tmux -L " + socket + " -f /dev/null " + arguments + " 2>&1");
}

inline void Resize(const TmuxPane& pane, int columns, int rows) {
  const std::string said = TmuxCommand(
      pane, "resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  ASSERT_EQ(said, "") << "tmux cannot resize the window";
  ASSERT_TRUE(pane.WaitFor([&] {
    return TmuxCommand(pane, "display -p '#{pane_width}x#{pane_height}'") ==
           std::to_string(columns) + "x" + std::to_string(rows) + "\n";
  }));
}

// Whether the process has ended; a zombie whose parent has gone counts as
// ended, since nothing may be left to reap it.
inline bool ProcessEnded(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string content;
  if (!stat || !std::getline(stat, content)) return true;
  const std::size_t name_end = content.rfind(')');
  return name_end != std::string::npos && name_end + 2 < content.size() &&
         (content[name_end + 2] == 'Z' || content[name_end + 2] == 'X');
}

// The processes (not zombies) that work in `dir`.
inline std::vector<int> ProcessesIn(const std::filesystem::path& dir) {
  std::vector<int> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code unreadable;
    const std::filesystem::path cwd =
        std::filesystem::read_symlink(entry.path() / "cwd", unreadable);
    if (!unreadable && cwd == dir) found.push_back(std::stoi(name));
  }
  return found;
}

inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Types the eight fields, one line each.
inline void TypeFields(const TmuxPane& pane, std::initializer_list<std::string_view> fields) {
  for (const std::string_view field : fields) pane.Line(field);
}

// The progress figure the box shows, or -1.
inline int ProgressFigure(const TmuxPane& pane) {
  const std::string box = pane.Text(5, 22, 9);
  if (box.substr(0, 5) != "DONE " || box.substr(8) != "%") return -1;
  const std::string digits = box.substr(5, 3);
  const std::size_t first = digits.find_first_not_of(' ');
  if (first == std::string::npos) return -1;
  return std::atoi(digits.c_str() + first);
}

struct BatchRun {
  int status = -1;
  std::string output;
};

// hillcast-batch in `dir` with the eight fields, for files to compare with.
inline BatchRun RunBatchIn(const std::filesystem::path& dir,
                           std::initializer_list<std::string_view> fields) {
  static constexpr const char* kOptions[] = {"--formula", "--x1",     "--z1",     "--x2",
                                             "--z2",      "--xsteps", "--zsteps", "--name"};
  std::string command = "cd " + Quoted(dir.string()) + " && " + kHillcastBatch + " --quiet";
  std::size_t i = 0;
  for (const std::string_view field : fields)
    command += std::string(" ") + kOptions[i++] + " " + Quoted(field);
  BatchRun run;
  run.output = Output(command + " 2>&1; echo STATUS=$?");
  const std::size_t at = run.output.rfind("STATUS=");
  if (at != std::string::npos) run.status = std::atoi(run.output.c_str() + at + 7);
  return run;
}

inline std::string TopFrame() {
  std::string frame = "\u2554";
  for (int i = 0; i < 78; ++i) frame += "\u2550";
  return frame + "\u2557";
}

// The whole 80 x 25 screen is in place: frames on all four sides, the prompts,
// the progress box.
inline bool WholeFormShown(const TmuxPane& pane) {
  const auto cells = pane.Cells();
  const auto at = [&](int column, int row) {
    return row <= static_cast<int>(cells.size()) ? cells[row - 1][column - 1].glyph : std::string();
  };
  const auto text = [&](int column, int row, int length) {
    std::string shown;
    for (int c = column; c < column + length; ++c) shown += at(c, row);
    return shown;
  };
  if (text(1, 1, 80) != TopFrame() || text(1, 6, 80) != TopFrame()) return false;
  if (at(1, 24) != "\u255a" || at(80, 24) != "\u255d" || at(2, 24) != "\u2550") return false;
  for (int row = 7; row <= 23; ++row) {
    if (at(1, row) != "\u2551" || at(80, row) != "\u2551") return false;
  }
  return text(32, 2, 12) == "HILLCAST 2.1" && text(3, 10, 7) == "f(x,z)=" &&
         text(41, 16, 7) == "Zsteps=" && text(3, 18, 7) == "Name  :" && at(3, 21) == "\u2554" &&
         at(15, 23) == "\u255d";
}

// Waits for the whole screen to come back after a resize.
inline void ExpectWholeForm(const TmuxPane& pane) {
  EXPECT_TRUE(pane.WaitFor([&] { return WholeFormShown(pane); }, std::chrono::seconds(3)))
      << pane.Screen();
}

}  // namespace hillcast::testing
