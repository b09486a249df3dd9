/*
 * Plays the scripted keys back to the console code and turns the end of the script into a break.
 */
#include "console/screen_model.h"

namespace hillcast {

void ScreenModel::Type(std::string_view text) {
  for (const char ch : text) {
    keys_.push_back(ch == '\r' ? Key{KeyKind::kEnter} : Key{KeyKind::kChar, ch});
  }
}

Key ScreenModel::ReadKey() {
  ++presents_;
  if (break_after_ == 0 || keys_.empty()) {
    break_after_ = 0;
    return Key{KeyKind::kBreak};
  }
  if (break_after_ > 0) --break_after_;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

bool ScreenModel::KeyWaiting() {
  // Makes the break pending, so a loop that polls for a key can end through PendingBreak.
  if (keys_.empty()) break_after_ = 0;
  return !keys_.empty();
}

}  // namespace hillcast
