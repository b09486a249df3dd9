/*
 * Writes and blanks the message row without disturbing the input going on elsewhere. Both
 * functions draw through InMessageColours, and a new message blanks the row first, so a short text
 * leaves no tail of a longer one.
 */
#include "console/message_line.h"

#include "common/colours.h"
#include "console/form_layout.h"
#include "console/frames.h"

namespace hillcast {
namespace {

// Runs `draw` in the message line's colours and restores the cursor and the
// colours afterwards.
template <typename Draw>
void InMessageColours(Console& console, Draw draw) {
  const TextScreen& screen = console.Screen();
  const CursorPosition cursor = screen.Cursor();
  // Foreground() holds only the low four bits, so blinking has to be added back for SetForeground
  // to restore it.
  const int foreground = screen.Foreground() + (screen.Blinking() ? kBlink : 0);
  const int background = screen.Background();
  console.SetForeground(kLightRed);
  console.SetBackground(kBlack);
  draw();
  console.SetForeground(foreground);
  console.SetBackground(background);
  console.MoveTo(cursor.column, cursor.row);
}

void Blank(Console& console) { ClearField(console, 2, kMessageRow, kMessageLastColumn); }

}  // namespace

void ShowMessage(Console& console, std::string_view message) {
  InMessageColours(console, [&] {
    Blank(console);
    console.MoveTo(kMessageColumn, kMessageRow);
    // Both end columns can be written, hence the + 1.
    console.Write(message.substr(0, kMessageLastColumn - kMessageColumn + 1));
  });
}

void ClearMessage(Console& console) {
  InMessageColours(console, [&] { Blank(console); });
}

}  // namespace hillcast
