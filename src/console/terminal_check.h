// Whether the terminal can hold the tool's 80 x 25 screen.
#pragma once
#include <optional>
#include <string>

namespace hillcast {

struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

// Nothing when a terminal of `size` holds the screen, or a one-line message
// that names both sizes.
std::optional<std::string> CheckTerminalSize(TerminalSize size);

// Checks that standard input and output are a terminal and large enough.
std::optional<std::string> CheckTerminal();

}  // namespace hillcast
