// Typing into the ScreenModel: a string whose control characters stand for
// the editing keys.
#pragma once
#include <string_view>

#include "console/screen_model.h"

namespace hillcast::testing {

// '\r' Enter, '\b' Backspace, '\x1b' Escape, '\x04' Ctrl+D, '\x06' Ctrl+F,
// '\x10' a key the line input ignores; everything else is typed as it is.
inline void TypeKeys(ScreenModel& screen, std::string_view keys) {
  for (const char ch : keys) {
    switch (ch) {
      case '\r': screen.Press(Key{KeyKind::kEnter}); break;
      case '\b': screen.Press(Key{KeyKind::kErase}); break;
      case '\x1b': screen.Press(Key{KeyKind::kEraseLine}); break;
      case '\x04': screen.Press(Key{KeyKind::kCopyOne}); break;
      case '\x06': screen.Press(Key{KeyKind::kCopyAll}); break;
      case '\x10': screen.Press(Key{KeyKind::kIgnored}); break;
      default: screen.Press(Key{KeyKind::kChar, ch}); break;
    }
  }
}

}  // namespace hillcast::testing
