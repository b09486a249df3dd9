#include "console/curses_console.h"

#include <poll.h>
#include <unistd.h>

#include <csignal>

#include "console/break_signals.h"
#include "console/curses_setup.h"
#include "console/glyphs.h"
#include "console/key_codes.h"

namespace hillcast {

CursesConsole::CursesConsole() : state_(OpenCurses()) { InstallBreakHandlers(); }

CursesConsole::~CursesConsole() { Close(); }

void CursesConsole::Close() {
  if (state_ == nullptr) return;
  PaintScreen(*state_, Screen());
  CloseCurses(state_, Screen().Cursor());
  state_ = nullptr;
}

void CursesConsole::Present() {
  if (state_ != nullptr) PaintScreen(*state_, Screen());
}

Key CursesConsole::ReadKey() {
  Present();
  for (;;) {
    if (PendingBreak() != 0) return Key{KeyKind::kBreak};
    const int code = wgetch(stdscr);  // gives up after the input timeout
    if (code == ERR) continue;
    if (code == KEY_RESIZE) {
      RepaintAll(*state_, Screen());
      continue;
    }
    const Key key = KeyFromCode(code);
    if (key.kind == KeyKind::kBreak) key_break_ = SIGINT;
    return key;
  }
}

bool CursesConsole::KeyWaiting() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0;
}

void CursesConsole::FlushInput() { flushinp(); }

int CursesConsole::PendingBreak() {
  const int signal_number = PendingBreakSignal();
  return signal_number != 0 ? signal_number : key_break_;
}

void CursesConsole::Tone(int hertz, int milliseconds) {
  Present();
  SoundBell(*state_, hertz, milliseconds);
  Wait(milliseconds);
}

void CursesConsole::Wait(int milliseconds) { napms(milliseconds); }

}  // namespace hillcast
