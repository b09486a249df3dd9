// Whether the terminal can show the tool's 80 x 25 screen: 80 x 24, the
// usual window, shows its rows 1 to 24, all that the form and the progress
// use; row 25 only ever comes into view by scrolling.
#pragma once
#include <optional>
#include <string>

namespace hillcast {

inline constexpr int kTerminalRows = 24;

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
