/*
 * Draws the sweep's figure and passes row line ends to the console, then decides when the terminal
 * is brought up to date. Ordinary figures and line ends wait for the interval measured from
 * last_present_; a figure shown ahead and the final 100 are presented at once and restart that
 * interval.
 */
#include "console/console_progress.h"

#include "console/form_layout.h"

namespace hillcast {
namespace {

constexpr int kFigureWidth = 3;

}  // namespace

void ConsoleProgress::ShowFigure(int figure, std::uint64_t /*cells_done*/) {
  console_.CheckBreak();
  // After 40 was shown ahead, figures 0 to 39 leave the box alone and 40 is written again.
  if (figure >= ahead_) {
    console_.MoveTo(kProgressColumn, kProgressRow);
    console_.WriteInteger(figure, kFigureWidth);
  } else {
    // The cursor stands behind the figure all the same: the row's line end
    // that follows must not walk down the screen.
    console_.MoveTo(kProgressColumn + kFigureWidth, kProgressRow);
  }
  PresentNowAndThen();
}

void ConsoleProgress::ShowFigureAhead(int figure) {
  console_.CheckBreak();
  if (figure > ahead_) {
    ahead_ = figure;
    console_.MoveTo(kProgressColumn, kProgressRow);
    console_.WriteInteger(figure, kFigureWidth);
  }
  console_.Present();
  last_present_ = std::chrono::steady_clock::now();
}

void ConsoleProgress::EndRow() {
  console_.CheckBreak();
  console_.WriteLineEnd();
  PresentNowAndThen();
}

void ConsoleProgress::ShowDone() {
  console_.CheckBreak();
  console_.MoveTo(kProgressColumn, kProgressRow);
  console_.Write("100");
  console_.Present();
  last_present_ = std::chrono::steady_clock::now();
}

void ConsoleProgress::PresentNowAndThen() {
  const auto now = std::chrono::steady_clock::now();
  // Still empty before the first presentation, so that one is never held back.
  if (last_present_ && now - *last_present_ < interval_) return;
  console_.Present();
  last_present_ = now;
}

}  // namespace hillcast
