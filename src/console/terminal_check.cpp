/*
 * Compares the terminal's size with the one the screen needs and words the refusal. CheckTerminal
 * asks the system for the size; CheckTerminalSize only compares, so it works without a terminal.
 */
#include "console/terminal_check.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "console/text_screen.h"

namespace hillcast {

std::optional<std::string> CheckTerminalSize(TerminalSize size) {
  if (size.columns >= kScreenColumns && size.rows >= kTerminalRows) return std::nullopt;
  return "HILLCAST needs a terminal of at least " + std::to_string(kScreenColumns) + " x " +
         std::to_string(kTerminalRows) + " characters; this one has " +
         std::to_string(size.columns) + " x " + std::to_string(size.rows) + ".";
}

std::optional<std::string> CheckTerminal() {
  winsize window{};
  // The size is asked for only when both ends are terminals; failing to get it gives the same
  // message.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) ||
      ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) != 0) {
    return std::string(
        "HILLCAST runs in a terminal: its keyboard and screen cannot be redirected.");
  }
  return CheckTerminalSize(TerminalSize{window.ws_col, window.ws_row});
}

}  // namespace hillcast
