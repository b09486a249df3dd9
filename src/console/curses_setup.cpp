#include "console/curses_setup.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/standard_files.h"
#include "console/glyphs.h"
#include "console/key_codes.h"
#include "console/resize_signal.h"

namespace hillcast {
namespace {

// The terminfo string `name`, or nullptr.
char* Capability(const char* name) {
  char* value = tigetstr(name);
  return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

// A terminfo string without its delays: "$<5>", "$<2*>", "$<1.5/>" ask
// tputs for padding after a slow terminal's command (vt100's cursor address
// has one); written as they stand they would appear as text.
std::string WithoutDelays(std::string_view capability) {
  std::string text;
  while (!capability.empty()) {
    if (capability.starts_with("$<")) {
      const std::size_t end = capability.find('>');
      const std::string_view inside =
          capability.substr(2, end == std::string_view::npos ? 0 : end - 2);
      if (end != std::string_view::npos && !inside.empty() &&
          inside.find_first_not_of("0123456789.*/") == std::string_view::npos) {
        capability.remove_prefix(end + 1);
        continue;
      }
    }
    text += capability.front();
    capability.remove_prefix(1);
  }
  return text;
}

void WriteRaw(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// curses has already switched to the alternate screen when it starts; this
// switches back and empties the two strings so that it never switches again:
// what is shown must stay on the terminal after the tool ends.
void StayOnMainScreen() {
  wrefresh(stdscr);
  if (char* leave = Capability("rmcup")) {
    WriteRaw(WithoutDelays(leave));
    leave[0] = '\0';
  }
  if (char* enter = Capability("smcup")) enter[0] = '\0';
  clearok(curscr, TRUE);
}

// Ctrl+C raises SIGINT, but Ctrl+\, Ctrl+Z, Ctrl+S and Ctrl+Q arrive as keys
// and an interrupt does not discard pending output.
void SetKeyboardMode() {
  raw();
  noecho();
  nonl();
  termios mode{};
  if (tcgetattr(STDIN_FILENO, &mode) == 0) {
    mode.c_lflag |= ISIG | NOFLSH;
    mode.c_cc[VQUIT] = _POSIX_VDISABLE;
    mode.c_cc[VSUSP] = _POSIX_VDISABLE;
    tcsetattr(STDIN_FILENO, TCSANOW, &mode);
  }
  def_prog_mode();
  keypad(stdscr, TRUE);
  for (const std::string_view sequence : KeypadSequences()) {
    define_key(std::string(sequence).c_str(), 0);  // left to KeyFromCodes
  }
  wtimeout(stdscr, kInputTimeoutMs);
  set_escdelay(kEscapeDelayMs);
  typeahead(-1);
}

// PC colour numbers to curses colour numbers.
constexpr short kCursesColours[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                     COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Sixteen colours: pairs 1 to 128. Eight colours: pairs 0 to 63, where pair
// 0, which cannot be set, is made black on black by assume_default_colors.
short PairOf(ColourMode colours, int foreground, int background) {
  if (colours == ColourMode::kSixteen) return static_cast<short>(1 + foreground * 8 + background);
  return static_cast<short>((foreground & 7) * 8 + background);
}

ColourMode SetUpColours() {
  if (!has_colors() || start_color() == ERR) return ColourMode::kNone;
  const ColourMode colours = COLORS >= 16 && COLOR_PAIRS > 128 ? ColourMode::kSixteen
                             : COLOR_PAIRS >= 64               ? ColourMode::kEight
                                                               : ColourMode::kNone;
  if (colours == ColourMode::kNone) return colours;
  if (colours == ColourMode::kEight) assume_default_colors(COLOR_BLACK, COLOR_BLACK);
  const int foregrounds = colours == ColourMode::kSixteen ? 16 : 8;
  for (int fore = 0; fore < foregrounds; ++fore) {
    for (int back = 0; back < 8; ++back) {
      const short pair = PairOf(colours, fore, back);
      const short curses_fore = static_cast<short>(kCursesColours[fore & 7] + (fore & 8));
      if (pair != 0) init_pair(pair, curses_fore, kCursesColours[back]);
    }
  }
  return colours;
}

bool LocaleIsUtf8() {
  const std::string codeset = nl_langinfo(CODESET);
  return codeset == "UTF-8" || codeset == "utf8";
}

bool IsLinuxConsole() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::string_view(term).starts_with("linux");
}

void SetCell(const CursesState& state, const Cell& cell, cchar_t* out) {
  attr_t attributes = cell.blink ? A_BLINK : A_NORMAL;
  short pair = 0;
  if (state.colours == ColourMode::kNone) {
    if (cell.foreground >= 8) attributes |= A_BOLD;
    if (cell.background != 0) attributes |= A_REVERSE;
  } else {
    if (state.colours == ColourMode::kEight && cell.foreground >= 8) attributes |= A_BOLD;
    pair = PairOf(state.colours, cell.foreground, cell.background);
  }
  const wchar_t glyph[2] = {GlyphOf(cell.ch, state.unicode), L'\0'};
  setcchar(out, glyph, attributes, pair, nullptr);
}

// Follows a change of the terminal's size at once, also where no key is read
// (the sweep, the final wait). What the terminal showed before is not known
// any more, so the next update sends every cell. That holds after every
// SIGWINCH, also one whose terminal is back at its earlier size by now: a
// terminal that shrank and grew again between two paintings has dropped the
// cells it could not show.
void FollowTerminalSize(CursesState& state) {
  const unsigned resize_signals = ResizeSignalCount();
  const bool resized = resize_signals != state.resize_signals_seen;
  state.resize_signals_seen = resize_signals;
  winsize window{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0 && window.ws_row > 0 && window.ws_col > 0 &&
      (window.ws_row != LINES || window.ws_col != COLS)) {
    resizeterm(window.ws_row, window.ws_col);
  }
  if (resized || LINES != state.size_rows || COLS != state.size_columns) {
    clearok(curscr, TRUE);
    state.size_rows = LINES;
    state.size_columns = COLS;
  }
}

// However std::terminate is reached, the terminal is given back first, and
// the report comes after the line end (the terminal is raw until endwin).
[[noreturn]] void RestoreTerminalAndEnd() noexcept {
  endwin();
  static constexpr char kLineEnd[] = "\r\n";
  [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, kLineEnd, 2);
  EndAsHeapExhausted();
}

// A terminal that cannot place the cursor or clear the screen (TERM=dumb)
// would show nothing of the form: refused before anything is written.
void CheckCapabilities() {
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
    throw std::runtime_error("this terminal type is not known to curses");
  }
  const bool usable = Capability("cup") != nullptr && Capability("clear") != nullptr;
  del_curterm(cur_term);
  if (!usable) {
    const char* term = std::getenv("TERM");
    throw std::runtime_error(std::string("this terminal (TERM=") + (term ? term : "") +
                             ") cannot place the cursor or clear the screen");
  }
}

}  // namespace

CursesState* OpenCurses() {
  std::set_terminate(RestoreTerminalAndEnd);
  // Only the character set follows the environment (curses needs it for
  // UTF-8); numbers and system messages stay as the C locale has them.
  std::setlocale(LC_CTYPE, "");
  CheckCapabilities();
  auto state = std::make_unique<CursesState>();
  state->screen = newterm(nullptr, stdout, stdin);
  if (state->screen == nullptr) {
    throw std::runtime_error("this terminal type is not known to curses");
  }
  // After newterm, which installs curses' own handler: the watch calls it.
  WatchResizeSignals();
  state->resize_signals_seen = ResizeSignalCount();
  StayOnMainScreen();
  SetKeyboardMode();
  state->colours = SetUpColours();
  state->unicode = LocaleIsUtf8();
  state->linux_console = IsLinuxConsole();
  return state.release();
}

void CloseCurses(CursesState* state, CursorPosition cursor) {
  const std::unique_ptr<CursesState> owned(state);
  endwin();
  StopWatchingResizeSignals();
  // curses leaves its cursor in the bottom left corner.
  if (const char* address = Capability("cup")) {
    WriteRaw(WithoutDelays(tiparm(address, cursor.row - 1, cursor.column - 1)));
  }
  delscreen(owned->screen);
}

void PaintScreen(CursesState& state, const TextScreen& screen) {
  FollowTerminalSize(state);
  cchar_t cell{};
  // A terminal of 24 rows shows rows 1 to 24; the 25th is only ever reached
  // by line ends that scroll the screen.
  const int rows = std::min(kScreenRows, LINES);
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      SetCell(state, screen.At(column, row), &cell);
      mvwadd_wch(stdscr, row - 1, column - 1, &cell);
    }
  }
  const CursorPosition cursor = screen.Cursor();
  wmove(stdscr, std::min(cursor.row, rows) - 1, cursor.column - 1);
  wrefresh(stdscr);
}

void RepaintAll(CursesState& state, const TextScreen& screen) {
  clearok(curscr, TRUE);
  PaintScreen(state, screen);
}

bool ResizePending(const CursesState& state) {
  return ResizeSignalCount() != state.resize_signals_seen;
}

void SoundBell(CursesState& state, int hertz, int milliseconds) {
  if (state.linux_console) {
    WriteRaw("\033[10;" + std::to_string(hertz) + "]\033[11;" + std::to_string(milliseconds) + "]");
  }
  beep();
  if (state.linux_console) WriteRaw("\033[10]\033[11]");
}

int ReadCode(int milliseconds) {
  wtimeout(stdscr, milliseconds);
  const int code = wgetch(stdscr);
  wtimeout(stdscr, kInputTimeoutMs);
  return code;
}

}  // namespace hillcast
