// The curses side of CursesConsole: starting and ending curses, painting the
// screen model, the bell. Only the console's own sources include this.
#pragma once
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "console/text_screen.h"

namespace hillcast {

enum class ColourMode {
  kNone,     // attributes only
  kEight,    // eight colours; bright foregrounds through bold
  kSixteen,  // sixteen foreground colours
};

// How long a waiting read waits before it looks for a break again, and how
// long the codes of one escape sequence may lie apart.
inline constexpr int kInputTimeoutMs = 50;
inline constexpr int kEscapeDelayMs = 25;

struct CursesState {
  SCREEN* screen = nullptr;
  int size_rows = 0;  // the terminal's size at the last painting
  int size_columns = 0;
  unsigned resize_signals_seen = 0;  // SIGWINCH counted up to the last painting
  bool unicode = false;              // the locale writes UTF-8
  ColourMode colours = ColourMode::kNone;
  bool linux_console = false;  // the bell's pitch and length can be set
};

// Starts curses on standard input and output: no echo, keys one by one,
// Ctrl+C as a signal, no alternate screen. Throws std::runtime_error.
CursesState* OpenCurses();
// Gives the terminal back and deletes `state`; the terminal's cursor goes to
// `cursor` of the screen.
void CloseCurses(CursesState* state, CursorPosition cursor);

// Shows `screen` in the terminal's top left corner, as far as it fits; after
// the terminal's size changed, every cell is sent again.
void PaintScreen(CursesState& state, const TextScreen& screen);
// The same after the terminal forgot what it showed (a resize).
void RepaintAll(CursesState& state, const TextScreen& screen);
// Whether a SIGWINCH came after the last painting: the next one sends every
// cell, whether the size changed or not.
bool ResizePending(const CursesState& state);

void SoundBell(CursesState& state, int hertz, int milliseconds);

// The next code from the keyboard within `milliseconds`, or ERR.
int ReadCode(int milliseconds);

}  // namespace hillcast
