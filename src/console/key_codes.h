// What the terminal's key codes mean to the line input.
#pragma once
#include "console/console.h"

namespace hillcast {

// `code` as curses' wgetch returns it with the keypad on: a byte, or a KEY_*
// code for a key that sends an escape sequence.
Key KeyFromCode(int code);

}  // namespace hillcast
