// The sweep's progress in the form's progress box.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>

#include "console/console.h"
#include "sampler/progress_sink.h"

namespace hillcast {

// Writes every figure and line end into the screen at once, but brings the
// terminal up to date only every `interval`, and at every figure shown ahead
// of the writer (the sweep waits for its workers then, so the terminal also
// follows a resize or a hangup meanwhile). Each call first checks for a break
// and throws ConsoleBreak if one is pending.
class ConsoleProgress final : public ProgressSink {
 public:
  explicit ConsoleProgress(Console& console,
                           std::chrono::milliseconds interval = std::chrono::milliseconds(50))
      : console_(console), interval_(interval) {}

  void ShowFigure(int figure, std::uint64_t cells_done) override;
  // The box never goes back: the writer's own figures are written again only
  // once they reach the highest figure shown ahead.
  void ShowFigureAhead(int figure) override;
  void EndRow() override;
  void ShowDone() override;

 private:
  void PresentNowAndThen();

  Console& console_;
  std::chrono::milliseconds interval_;
  std::optional<std::chrono::steady_clock::time_point> last_present_;
  int ahead_ = -1;  // the highest figure shown ahead of the writer
};

}  // namespace hillcast
