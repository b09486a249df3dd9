#include "console/key_codes.h"

#include <curses.h>

namespace hillcast {
namespace {

constexpr int kCtrlA = 1, kCtrlC = 3, kCtrlD = 4, kCtrlF = 6, kCtrlH = 8, kLineFeed = 10,
              kReturn = 13, kCtrlS = 19, kEscape = 27, kDelete = 127;

}  // namespace

Key KeyFromCode(int code) {
  switch (code) {
    case kCtrlC: return Key{KeyKind::kBreak};
    case kCtrlH: case kDelete: case kCtrlS: case KEY_BACKSPACE: return Key{KeyKind::kErase};
    case kEscape: case kCtrlA: return Key{KeyKind::kEraseLine};
    case kCtrlD: return Key{KeyKind::kCopyOne};
    case kCtrlF: return Key{KeyKind::kCopyAll};
    case kLineFeed: case kReturn: case KEY_ENTER: return Key{KeyKind::kEnter};
    default: break;
  }
  if (code >= ' ' && code < kDelete) return Key{KeyKind::kChar, static_cast<char>(code)};
  return Key{KeyKind::kIgnored};
}

}  // namespace hillcast
