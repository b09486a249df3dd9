// The console on a real terminal, through curses. The 80 x 25 screen is kept
// in memory and shown in the terminal's top left corner.
#pragma once
#include <optional>

#include "console/console.h"

namespace hillcast {

struct CursesState;

class CursesConsole final : public Console {
 public:
  // Takes over the terminal (check it with CheckTerminal first). Throws
  // std::runtime_error when curses cannot start.
  CursesConsole();
  ~CursesConsole() override;

  // Shows the screen a last time and gives the terminal back as the shell
  // had it, with the screen's contents left visible and the terminal's
  // cursor where the screen's cursor stands. Further calls do nothing.
  void Close();

  void Present() override;
  Key ReadKey() override;
  bool KeyWaiting() override;
  void FlushInput() override;
  // A break is pending after Ctrl+C, a terminating signal, or when the
  // terminal has gone (hung up) without a signal reaching the tool.
  int PendingBreak() override;
  void Tone(int hertz, int milliseconds) override;
  void Wait(int milliseconds) override;

 private:
  int NextCodeOfSequence();
  // Whether a key is waiting, without taking it; notes a terminal that has
  // gone (hung up, or standard input closed).
  bool LookAtInput();

  CursesState* state_;         // owned; curses types stay out of this header
  int key_break_ = 0;          // SIGINT once Ctrl+C arrived as a key
  bool hung_up_ = false;       // the terminal has gone
  std::optional<int> unread_;  // a code read past the end of a key
};

}  // namespace hillcast
