// What the terminal's key codes mean to the line input.
#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "console/console.h"

namespace hillcast {

inline constexpr int kEscapeCode = 27;
// No further code arrived within the escape delay (curses' ERR).
inline constexpr int kNoCode = -1;

// `code` as curses' wgetch returns it with the keypad on: a byte, or a KEY_*
// code for a key that sends an escape sequence.
Key KeyFromCode(int code);

// One key from the codes that make it. `first` is the code just read; `next`
// gives the code that follows it within the escape delay, or kNoCode. An
// Escape alone is the Escape key; an escape sequence that curses does not
// know as a key (a cursor or function key with Shift, Ctrl or Alt, the
// markers of a bracketed paste, an Escape in front of a key curses knows) is
// taken whole and ignored, so that none of it reaches the text. An Escape in
// front of any other key is the Escape key, and that code is put into
// `unread` to be read again as a key of its own.
//
// The numeric keypad in application mode sends "Escape O" and one byte: its
// digits, ".", "+", "-", "*", "/" and Enter are taken as the main keys are.
Key KeyFromCodes(int first, const std::function<int()>& next, std::optional<int>& unread);

// The keypad's application-mode sequences for those keys. Terminal
// descriptions disagree on which key each one stands for (vt100 calls
// "Escape O q" its upper left key, xterm its lower left), so curses is told
// to leave them to KeyFromCodes.
const std::array<std::string_view, 16>& KeypadSequences();

}  // namespace hillcast
