// A console without a terminal: the screen lives in memory and the keys come
// from a script. Used by the tests of the form and the run sequence.
#pragma once
#include <csignal>
#include <deque>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"

namespace hillcast {

class ScreenModel final : public Console {
 public:
  // Queues the characters of `text` as typed keys; '\r' is Enter.
  void Type(std::string_view text);
  void Press(Key key) { keys_.push_back(key); }
  // Asks for a break after `keys` more keys have been read (0: at once).
  void BreakAfter(int keys) { break_after_ = keys; }

  void Present() override { ++presents_; }
  // Past the end of the script the model breaks, as the user would.
  Key ReadKey() override;
  bool KeyWaiting() override;
  void FlushInput() override { keys_.clear(); }
  int PendingBreak() override { return break_after_ == 0 ? SIGINT : 0; }
  void Tone(int hertz, int milliseconds) override { tones_.emplace_back(hertz, milliseconds); }
  void Wait(int) override {}

  int presents() const { return presents_; }
  const std::vector<std::pair<int, int>>& tones() const { return tones_; }
  std::size_t keys_left() const { return keys_.size(); }

 private:
  std::deque<Key> keys_;
  int break_after_ = -1;
  int presents_ = 0;
  std::vector<std::pair<int, int>> tones_;
};

}  // namespace hillcast
