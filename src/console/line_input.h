// The console's line input: one line from the keyboard, echoed at the cursor.
#pragma once
#include <cstddef>
#include <string>

#include "console/console.h"
#include "job/fields.h"

namespace hillcast {

// A line holds as much as a field takes.
inline constexpr std::size_t kLineCapacity = kFieldTextLimit;

// The last line ended with Enter (empty lines do not count), from which
// Ctrl+D and Ctrl+F copy.
struct LineMemory {
  std::string previous;
};

// Reads keys until Enter, which writes a line end. Printable keys are echoed
// in the current colours (past the 126th they are ignored); Backspace and
// Ctrl+S erase one character, Escape and Ctrl+A the whole line; Ctrl+D and
// Ctrl+F copy one or all of the remaining characters of the previous line
// from the same position on. Throws ConsoleBreak on a break.
std::string ReadLine(Console& console, LineMemory& memory);

}  // namespace hillcast
