/*
 * Turns keys into an edited line while keeping the string and the screen in step: each character
 * enters or leaves both together. ReadLine builds the line in a local string, and the copy keys go
 * through AddChar like typed ones, so they share its capacity limit and its echo. The caller owns
 * the LineMemory, which carries the previous line from one call to the next.
 */
#include "console/line_input.h"

#include <csignal>

namespace hillcast {
namespace {

void AddChar(Console& console, std::string& line, char ch) {
  if (line.size() >= kLineCapacity) return;
  line += ch;
  console.WriteChar(static_cast<std::uint8_t>(ch));
}

// The cell before the cursor, on the row above when the cursor is at column 1.
void StepBack(Console& console) {
  const CursorPosition at = console.Screen().Cursor();
  if (at.column > 1) {
    console.MoveTo(at.column - 1, at.row);
  } else {
    console.MoveTo(kScreenColumns, at.row - 1);
  }
}

void EraseChar(Console& console, std::string& line) {
  if (line.empty()) return;
  line.pop_back();
  StepBack(console);
  const CursorPosition at = console.Screen().Cursor();
  // Writing the blank moves the cursor on, so it is put back on the erased cell afterwards.
  console.WriteChar(' ');
  console.MoveTo(at.column, at.row);
}

void CopyFromPrevious(Console& console, std::string& line, const std::string& previous, bool all) {
  do {
    // The line's own length is the place to copy from: with "12" typed over a previous "3456", the
    // next copy is "5".
    if (line.size() >= previous.size() || line.size() >= kLineCapacity) return;
    AddChar(console, line, previous[line.size()]);
  } while (all);
}

}  // namespace

std::string ReadLine(Console& console, LineMemory& memory) {
  std::string line;
  for (;;) {
    const Key key = console.ReadKey();
    switch (key.kind) {
      case KeyKind::kChar: AddChar(console, line, key.ch); break;
      case KeyKind::kErase: EraseChar(console, line); break;
      case KeyKind::kEraseLine:
        while (!line.empty()) EraseChar(console, line);
        break;
      case KeyKind::kCopyOne: CopyFromPrevious(console, line, memory.previous, false); break;
      case KeyKind::kCopyAll: CopyFromPrevious(console, line, memory.previous, true); break;
      case KeyKind::kEnter:
        console.WriteLineEnd();
        if (!line.empty()) memory.previous = line;
        return line;
      // The throw is reached only when CheckBreak returns.
      case KeyKind::kBreak: console.CheckBreak(); throw ConsoleBreak(SIGINT);
      case KeyKind::kIgnored: break;
    }
  }
}

}  // namespace hillcast
