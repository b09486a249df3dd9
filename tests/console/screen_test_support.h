// Reading the in-memory screen in the console tests.
#pragma once
#include <string>

#include "console/text_screen.h"

namespace hillcast::testing {

struct Colours {
  int foreground;
  int background;
  bool operator==(const Colours&) const = default;
};

inline Colours ColoursAt(const TextScreen& screen, int column, int row) {
  const Cell& cell = screen.At(column, row);
  return Colours{cell.foreground, cell.background};
}

// Whether every cell of `row` from `first` to `last` has `colours`.
inline bool RunHasColours(const TextScreen& screen, int first, int row, int last, Colours colours) {
  for (int column = first; column <= last; ++column) {
    if (ColoursAt(screen, column, row) != colours) return false;
  }
  return true;
}

}  // namespace hillcast::testing
