// A terminal for the tests: a detached tmux session of its own, running an
// interactive bash in a fresh directory, driven by send-keys and read back
// with capture-pane.
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace hillcast::testing {

struct PaneCell {
  std::string glyph = " ";  // UTF-8
  int foreground = -1;      // terminal colour index, -1 the default
  int background = -1;
  bool bold = false;
  bool blink = false;
};

// The PC colour number a cell shows: bright colours may come as bold.
int PcForeground(const PaneCell& cell);
int PcBackground(const PaneCell& cell);

struct PaneOptions {
  int columns = 80;
  int rows = 25;
  std::string lang = "C.UTF-8";
  std::string term = "tmux-256color";
};

class TmuxPane {
 public:
  explicit TmuxPane(const PaneOptions& options = {});
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  const std::filesystem::path& dir() const { return dir_; }

  void Type(std::string_view text) const;  // literally
  void Press(std::string_view key) const;  // a tmux key name: Enter, C-c, Escape
  void Line(std::string_view text) const;  // Type, then Enter

  // Rows of cells, 1-based: cells[row - 1][column - 1].
  std::vector<std::vector<PaneCell>> Cells() const;
  // The glyphs of `length` cells from (column, row).
  std::string Text(int column, int row, int length) const;
  std::string Row(int row) const { return Text(1, row, columns_); }
  std::string Screen() const;  // every row, for failure messages
  // 1-based column and row.
  std::pair<int, int> Cursor() const;
  // The process running in the pane's shell, or 0.
  int ChildPid() const;

  bool WaitFor(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  bool WaitForText(std::string_view text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // The n of the "EXIT=n" line that the test's command line prints, or -1
  // while there is none (the command line itself shows "EXIT=$?").
  int ExitCode() const;
  // Waits for that line.
  int WaitForExitCode() const;

 private:
  std::string Tmux(const std::string& arguments) const;

  std::filesystem::path dir_;
  std::string socket_;  // a tmux server of its own, named after the directory
  int columns_;
};

// Single-quoted for the shell.
std::string Quoted(std::string_view text);
// The directory with the built programs.
std::filesystem::path BuildDir();

}  // namespace hillcast::testing
