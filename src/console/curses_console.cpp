#include "console/curses_console.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "common/break_signals.h"
#include "console/curses_setup.h"
#include "console/glyphs.h"
#include "console/key_codes.h"

namespace hillcast {
namespace {

constexpr int kWaitStepMs = 10;

}  // namespace

CursesConsole::CursesConsole() : state_(OpenCurses()) { InstallBreakHandlers(); }

CursesConsole::~CursesConsole() { Close(); }

void CursesConsole::Close() {
  if (state_ == nullptr) return;
  PaintScreen(*state_, Screen());
  CloseCurses(state_, Screen().Cursor());
  state_ = nullptr;
}

void CursesConsole::Present() {
  if (state_ == nullptr) return;
  PaintScreen(*state_, Screen());
  LookAtInput();
}

Key CursesConsole::ReadKey() {
  Present();
  for (;;) {
    if (PendingBreak() != 0) return Key{KeyKind::kBreak};
    const int code = wgetch(stdscr);  // gives up after the input timeout
    if (code == ERR) {
      // A terminal that is gone makes every read fail at once.
      LookAtInput();
      if (ResizePending(*state_)) PaintScreen(*state_, Screen());
      continue;
    }
    if (code == KEY_RESIZE) {
      RepaintAll(*state_, Screen());
      continue;
    }
    // A Ctrl+C that arrived with the key: the key is neither echoed nor used.
    if (PendingBreak() != 0) return Key{KeyKind::kBreak};
    const Key key = KeyFromCodes(
        code, [this] { return NextCodeOfSequence(); }, unread_);
    if (unread_) ungetch(*unread_);
    if (key.kind == KeyKind::kBreak) key_break_ = SIGINT;
    return key;
  }
}

int CursesConsole::NextCodeOfSequence() {
  for (;;) {
    const int code = ReadCode(kEscapeDelayMs);
    if (code == ERR) return kNoCode;
    if (code != KEY_RESIZE) return code;
    RepaintAll(*state_, Screen());
  }
}

bool CursesConsole::KeyWaiting() { return LookAtInput(); }

bool CursesConsole::LookAtInput() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (poll(&input, 1, 0) <= 0) return false;
  if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    // As SIGHUP would: the sweep's workers stop too, also inside a long
    // evaluation, instead of finishing their rows.
    if (PendingBreakSignal() == 0) NoteBreakSignal(SIGHUP);
    hung_up_ = true;
    return false;
  }
  return (input.revents & POLLIN) != 0;
}

void CursesConsole::FlushInput() { flushinp(); }

int CursesConsole::PendingBreak() {
  if (const int signal_number = PendingBreakSignal()) return signal_number;
  if (key_break_ != 0) return key_break_;
  return hung_up_ ? SIGHUP : 0;
}

void CursesConsole::Tone(int hertz, int milliseconds) {
  Present();
  SoundBell(*state_, hertz, milliseconds);
  Wait(milliseconds);
}

// The screen is brought up to date after every wait, and after every step of
// it that follows a SIGWINCH, so that a change of the terminal's size is
// followed while nothing else is drawn. The wait goes in short steps and ends
// at a break (poll also returns early at a signal): the tone's 200 ms must
// not hold up Ctrl+C, SIGTERM, a closed terminal or a resize.
void CursesConsole::Wait(int milliseconds) {
  for (int left = milliseconds; left > 0 && PendingBreak() == 0; left -= kWaitStepMs) {
    poll(nullptr, 0, std::min(left, kWaitStepMs));
    LookAtInput();
    if (ResizePending(*state_)) PaintScreen(*state_, Screen());
  }
  Present();
}

}  // namespace hillcast
