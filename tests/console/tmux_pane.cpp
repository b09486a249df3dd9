/*
 * Runs tmux through popen and turns what it prints into text, coloured cells, cursor positions and
 * exit codes. Commands to the pane pass through Tmux(), which picks the pane's own server by its
 * socket name, and no screen content is kept between calls, so a query sees the screen as it is
 * then. The shell runs at its own pace: a caller types first, then polls with WaitFor or a method
 * built on it, and only then reads. The directory, the socket name and the server live exactly as
 * long as the TmuxPane.
 */
#include "tmux_pane.h"

#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace hillcast::testing {
namespace {

// Throws only when the pipe cannot be opened. The command's exit status is dropped, so a failing
// command shows up just in its output.
std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run: " + command);
  std::array<char, 4096> buffer{};
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    output.append(buffer.data(), got);
  pclose(pipe);
  return output;
}

std::filesystem::path MakeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "hillcast-term-XXXXXX").string();
  // mkdtemp fills in the X's in place, so `pattern` holds the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// Applies one SGR sequence's parameters to `cell`.
void ApplySgr(std::string_view params, PaneCell& cell) {
  std::vector<int> codes;
  std::stringstream stream{std::string(params)};
  for (std::string code; std::getline(stream, code, ';');)
    codes.push_back(code.empty() ? 0 : std::stoi(code));
  // A bare ESC[m has no parameters at all and means the same as code 0, a full reset.
  if (codes.empty()) codes.push_back(0);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const int code = codes[i];
    if (code == 0) cell = PaneCell{};
    else if (code == 1) cell.bold = true;
    else if (code == 22) cell.bold = false;
    else if (code == 5) cell.blink = true;
    else if (code == 25) cell.blink = false;
    else if (code >= 30 && code <= 37) cell.foreground = code - 30;
    else if (code == 39) cell.foreground = -1;
    else if (code >= 40 && code <= 47) cell.background = code - 40;
    else if (code == 49) cell.background = -1;
    else if (code >= 90 && code <= 97) cell.foreground = code - 90 + 8;
    else if (code >= 100 && code <= 107) cell.background = code - 100 + 8;
    else if ((code == 38 || code == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
      (code == 38 ? cell.foreground : cell.background) = codes[i + 2];
      // Skips the 5 and the colour index of 38;5;n. Otherwise the 5 would be read as blink, and an
      // index such as 1 as bold.
      i += 2;
    }
  }
}

// Expects the first byte of a character: 0xC3 gives 2, 0xE2 gives 3.
std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xe) return 3;
  return 4;
}

// `pen` carries the colours on: tmux does not repeat them at a row's start.
std::vector<PaneCell> ParseRow(const std::string& line, int columns, PaneCell& pen) {
  std::vector<PaneCell> row;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == '\033' && i + 1 < line.size() && line[i + 1] == '[') {
      // The sequence runs to its final byte, in the range 0x40 to 0x7e. Only those ending in 'm'
      // change the pen; others are skipped without producing a cell.
      std::size_t end = i + 2;
      while (end < line.size() && !(line[end] >= 0x40 && line[end] <= 0x7e)) ++end;
      if (end < line.size() && line[end] == 'm')
        ApplySgr(std::string_view(line).substr(i + 2, end - i - 2), pen);
      // For a sequence cut off by the line's end this lands past the size, which ends the loop.
      i = end + 1;
      continue;
    }
    const std::size_t length = Utf8Length(static_cast<unsigned char>(line[i]));
    PaneCell cell = pen;
    cell.glyph = line.substr(i, length);
    row.push_back(cell);
    i += length;
  }
  // Pads a short row with default cells and cuts a long one, so every column from 1 to `columns`
  // can be indexed.
  row.resize(static_cast<std::size_t>(columns));
  return row;
}

// Terminal colour numbers back to PC colour numbers.
constexpr int kPcColours[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The 8 marks a bright colour and is kept; the low three bits go through the table. Terminal 12
// becomes 8 + kPcColours[4] = 9. The default colour (-1) and indexes above 15 give the fallback.
int PcColour(int terminal_colour, int fallback) {
  if (terminal_colour < 0 || terminal_colour > 15) return fallback;
  return (terminal_colour & 8) + kPcColours[terminal_colour & 7];
}

}  // namespace

// Bold terminal colour 3 maps to 6 and then to 14. A colour that is already bright is not raised
// again.
int PcForeground(const PaneCell& cell) {
  const int colour = PcColour(cell.foreground, 7);
  return cell.bold && colour < 8 ? colour + 8 : colour;
}

int PcBackground(const PaneCell& cell) { return PcColour(cell.background, 0); }

std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  // A quote cannot be escaped inside single quotes, so the string is closed, an escaped quote
  // added and the string reopened: it's becomes 'it'\''s'.
  for (const char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return quoted + "'";
}

std::filesystem::path BuildDir() {
  if (const char* dir = std::getenv("HILLCAST_BUILD")) return dir;
  return HILLCAST_BINARY_DIR;
}

TmuxPane::TmuxPane(const PaneOptions& options)
    : dir_(MakeTempDir()),
      socket_("hillcast-test-" + std::to_string(getpid()) + "-" + dir_.filename().string()),
      columns_(options.columns) {
  // HISTFILE empty: the shell writes no history into the directory as it ends.
  const std::string shell = "env -i HOME=" + dir_.string() +
                            " HISTFILE= PATH=/usr/bin:/bin TERM=" + options.term +
                            " LANG=" + options.lang + " PS1='$ ' bash --norc --noprofile";
  // The shell command holds quotes of its own around PS1, so it is quoted once more to reach tmux
  // as a single argument.
  Tmux("new-session -d -x " + std::to_string(options.columns) + " -y " +
       std::to_string(options.rows) + " -c " + Quoted(dir_.string()) + " " + Quoted(shell));
  // Waiting for the prompt means that keys sent after construction reach a shell that is ready for
  // them.
  if (!WaitForText("$ ")) throw std::runtime_error("the shell in tmux did not start");
}

TmuxPane::~TmuxPane() {
  // The server goes first, because its shell works in the directory that is removed next. The
  // error_code overloads keep a failed removal from throwing out of the destructor.
  Tmux("kill-server");
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
  // A killed server may leave its socket behind; runs of the suite must not
  // pile them up.
  const char* tmux_dir = std::getenv("TMUX_TMPDIR");
  const std::filesystem::path sockets =
      std::filesystem::path(tmux_dir != nullptr && *tmux_dir != '\0' ? tmux_dir : "/tmp") /
      ("tmux-" + std::to_string(getuid()));
  std::filesystem::remove(sockets / socket_, ignored);
}

std::string TmuxPane::Tmux(const std::string& arguments) const {
  // An empty config file keeps the user's tmux settings out. Error messages are merged into the
  // returned text, and `arguments` is read by a shell, so callers quote what needs it.
  return RunCommand("tmux -L " + socket_ + " -f /dev/null " + arguments + " 2>&1");
}

// With -l a text such as "Enter" is typed as letters, not pressed as a key; -- lets the text begin
// with a dash.
void TmuxPane::Type(std::string_view text) const { Tmux("send-keys -l -- " + Quoted(text)); }

void TmuxPane::Press(std::string_view key) const { Tmux("send-keys " + std::string(key)); }

void TmuxPane::Line(std::string_view text) const {
  Type(text);
  Press("Enter");
}

std::vector<std::vector<PaneCell>> TmuxPane::Cells() const {
  std::vector<std::vector<PaneCell>> rows;
  // -e keeps the colour sequences that ParseRow reads, and -N keeps trailing blanks.
  std::stringstream lines(Tmux("capture-pane -p -e -N"));
  PaneCell pen;
  for (std::string line; std::getline(lines, line);) rows.push_back(ParseRow(line, columns_, pen));
  return rows;
}

std::string TmuxPane::Text(int column, int row, int length) const {
  const std::vector<std::vector<PaneCell>> rows = Cells();
  // A row off the screen gives an empty string and the right edge cuts the text short, but
  // `column` must be at least 1.
  if (row < 1 || row > static_cast<int>(rows.size())) return {};
  std::string text;
  for (int c = column; c < column + length && c <= columns_; ++c)
    text += rows[row - 1][c - 1].glyph;
  return text;
}

std::string TmuxPane::Screen() const { return Tmux("capture-pane -p -N"); }

std::pair<int, int> TmuxPane::Cursor() const {
  int x = -1, y = -1;
  std::sscanf(Tmux("display -p '#{cursor_x} #{cursor_y}'").c_str(), "%d %d", &x, &y);
  // tmux counts from 0. If its answer cannot be parsed, the result is (0, 0), which is no valid
  // position.
  return {x + 1, y + 1};
}

int TmuxPane::ChildPid() const {
  const std::string shell = Tmux("display -p '#{pane_pid}'");
  std::ifstream children("/proc/" + std::to_string(std::atoi(shell.c_str())) + "/task/" +
                         std::to_string(std::atoi(shell.c_str())) + "/children");
  int pid = 0;
  // The kernel lists the shell's children by pid; the first is taken, and an empty or unreadable
  // list yields 0.
  children >> pid;
  return pid;
}

bool TmuxPane::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the deadline, so it runs at least once even with a zero
  // timeout.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool TmuxPane::WaitForText(std::string_view text, std::chrono::milliseconds timeout) const {
  return WaitFor([&] { return Screen().find(text) != std::string::npos; }, timeout);
}

namespace {

// The number after the first "EXIT=" that a digit follows, or -1.
int ExitCodeOn(const std::string& screen) {
  for (std::size_t at = screen.find("EXIT="); at != std::string::npos;
       at = screen.find("EXIT=", at + 1)) {
    // A typed "EXIT=$?" fails the digit test and the search moves on, so a later "EXIT=3" returns
    // 3.
    if (at + 5 < screen.size() && std::isdigit(static_cast<unsigned char>(screen[at + 5]))) {
      return std::atoi(screen.c_str() + at + 5);
    }
  }
  return -1;
}

}  // namespace

int TmuxPane::ExitCode() const { return ExitCodeOn(Screen()); }

int TmuxPane::WaitForExitCode() const {
  int code = -1;
  // The code is stored by the same check that ends the wait, so no second capture is needed. On a
  // timeout it is still -1.
  WaitFor([&] { return (code = ExitCode()) >= 0; });
  return code;
}

}  // namespace hillcast::testing
