// The console as the tool sees it: an 80 x 25 text screen, a keyboard, a
// speaker and a clock. The screen logic is shared; the devices differ between
// the terminal (CursesConsole) and the in-memory model used by the tests
// (ScreenModel).
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "console/text_screen.h"

namespace hillcast {

enum class KeyKind {
  kChar,  // a printable character
  kEnter,
  kErase,      // Backspace, Ctrl+S
  kEraseLine,  // Escape, Ctrl+A
  kCopyOne,    // Ctrl+D
  kCopyAll,    // Ctrl+F
  kBreak,      // Ctrl+C, or a terminating signal
  kIgnored,    // other control keys, cursor and function keys
};

struct Key {
  KeyKind kind = KeyKind::kIgnored;
  char ch = 0;  // for kChar
  bool operator==(const Key&) const = default;
};

// Thrown where the console notices a break while reading keys or writing.
class ConsoleBreak : public std::runtime_error {
 public:
  explicit ConsoleBreak(int signal_number)
      : std::runtime_error("break"), signal_number_(signal_number) {}
  // The signal that asked for the break; SIGINT for Ctrl+C.
  int signal_number() const noexcept { return signal_number_; }

 private:
  int signal_number_;
};

class Console {
 public:
  Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  virtual ~Console() = default;

  void Clear() { screen_.Clear(); }
  void MoveTo(int column, int row) { screen_.MoveTo(column, row); }
  void SetForeground(int foreground) { screen_.SetForeground(foreground); }
  void SetBackground(int background) { screen_.SetBackground(background); }
  void WriteChar(std::uint8_t ch) { screen_.WriteChar(ch); }
  void Write(std::string_view text) { screen_.Write(text); }
  void WriteInteger(long value, int width) { screen_.WriteInteger(value, width); }
  void WriteLineEnd() { screen_.WriteLineEnd(); }
  const TextScreen& Screen() const { return screen_; }

  // Brings the visible screen up to date with the model.
  virtual void Present() = 0;
  // Shows the screen, then waits for the next key. Returns kBreak when a break
  // was asked for while waiting.
  virtual Key ReadKey() = 0;
  // Whether a key is waiting; the key stays where it is.
  virtual bool KeyWaiting() = 0;
  // Discards every key typed so far.
  virtual void FlushInput() = 0;
  // The signal of a break asked for so far, or 0.
  virtual int PendingBreak() = 0;
  virtual void Tone(int hertz, int milliseconds) = 0;
  virtual void Wait(int milliseconds) = 0;

  // Throws ConsoleBreak when a break is pending.
  void CheckBreak() {
    if (const int signal_number = PendingBreak()) throw ConsoleBreak(signal_number);
  }

 private:
  TextScreen screen_;
};

}  // namespace hillcast
