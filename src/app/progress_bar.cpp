/*
 * Draws a one-line progress bar on a stdio stream, first for the cells of a run, then for
 * POV-Ray's rows. Both kinds of line go through Emit, which overwrites the previous line in place
 * and keeps the width that Clear needs to wipe it. The two phases share last_draw_ for throttling
 * but count their seconds from separate starts. Begin must set the total before cells are shown,
 * or the line reads "5/0 cells".
 */
#include "app/progress_bar.h"

#include <algorithm>
#include <string>

namespace hillcast {

namespace {
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr auto kClockTick = std::chrono::seconds(1);  // the render's seconds, shown whole
constexpr int kBarWidth = 30;
}  // namespace

ProgressBar::ProgressBar(std::FILE* stream)
    : stream_(stream), start_(std::chrono::steady_clock::now()) {
  // Backdated by one interval, so the first due check passes and the bar appears without a wait.
  last_draw_ = start_ - kRedrawEvery;
}

void ProgressBar::ShowFigure(int figure, std::uint64_t cells_done) {
  // Checking the clock once per 256 cells keeps the bar off the hot path.
  if ((cells_done & 0xff) != 0 && cells_done != 1) return;
  DrawWhenDue(figure, cells_done);
}

void ProgressBar::ShowFigures(std::span<const int> figures, std::uint64_t cells_before) {
  // The last figure stands for the whole batch: 64 figures after 128 cells show as 192 cells done.
  if (!figures.empty()) DrawWhenDue(figures.back(), cells_before + figures.size());
}

void ProgressBar::DrawWhenDue(int figure, std::uint64_t cells_done) {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_draw_ < kRedrawEvery) return;
  last_draw_ = now;
  Draw(figure, cells_done);
}

void ProgressBar::ShowDone() {
  // Bypasses the throttle, so 100% is drawn even just after another redraw.
  Draw(100, total_);
  Clear();
}

void ProgressBar::Draw(int figure, std::uint64_t cells_done) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // Rounds down: 50 fills 15 marks and 99 fills 29, so the bar is full only at 100. The figure
  // must lie within 0 to 100, or one of the string lengths below goes negative.
  const int filled = figure * kBarWidth / 100;
  const std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, '.');
  char line[160];
  std::snprintf(line, sizeof line, "[%s] %3d%%  %llu/%llu cells  %.0f cells/s", bar.c_str(), figure,
                static_cast<unsigned long long>(cells_done),
                static_cast<unsigned long long>(total_),
                seconds > 0 ? static_cast<double>(cells_done) / seconds : 0.0);
  Emit(line);
}

// Blanks, not an erase sequence, wipe what the last line had beyond this
// one: a terminal without the sequence (TERM=dumb, an editor's shell
// window) would show it as text.
void ProgressBar::Emit(const std::string& line) {
  // Compared before subtracting because the sizes are unsigned. With width_ 61 and a new line of
  // 58, 3 blanks follow.
  const std::size_t blanks = width_ > line.size() ? width_ - line.size() : 0;
  std::fprintf(stream_, "\r%s %s", line.c_str(), std::string(blanks, ' ').c_str());
  std::fflush(stream_);
  width_ = line.size() + 1;
  drawn_ = true;
}

void ProgressBar::ShowRender(const RenderProgress& progress) {
  const auto now = std::chrono::steady_clock::now();
  if (render_start_ == std::chrono::steady_clock::time_point{}) render_start_ = now;
  // A new phase and the last row are drawn at once, the rest when due.
  const bool finished = progress.rows_total > 0 && progress.rows_done >= progress.rows_total;
  // Stored before the throttle, so that TickRender can later draw an update skipped here.
  render_ = progress;
  if (now - last_draw_ < kRedrawEvery && !finished && progress.phase == render_phase_) return;
  DrawRender(now);
}

void ProgressBar::TickRender() {
  if (render_start_ == std::chrono::steady_clock::time_point{}) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_draw_ >= kClockTick) DrawRender(now);
}

void ProgressBar::DrawRender(std::chrono::steady_clock::time_point now) {
  const RenderProgress& progress = render_;
  render_phase_ = progress.phase;
  last_draw_ = now;
  // Capping the rows keeps the figure at 100 or below, and a total of zero gives 0 instead of a
  // division by zero. Multiplying first keeps the fraction: 240 of 480 rows is 24000 / 480 = 50.
  const int figure =
      progress.rows_total == 0
          ? 0
          : static_cast<int>(std::min<std::uint64_t>(progress.rows_done, progress.rows_total) *
                             100 / progress.rows_total);
  const int filled = figure * kBarWidth / 100;
  const std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, '.');
  const double seconds = std::chrono::duration<double>(now - render_start_).count();
  char line[160];
  if (progress.phase == RenderProgress::kRendering) {
    std::snprintf(line, sizeof line, "[%s] %3d%%  %llu/%llu rows  POV-Ray, %.0f s", bar.c_str(),
                  figure, static_cast<unsigned long long>(progress.rows_done),
                  static_cast<unsigned long long>(progress.rows_total), seconds);
  } else {
    std::snprintf(line, sizeof line, "[%s] %3d%%  POV-Ray reads the scene, %.0f s", bar.c_str(),
                  figure, seconds);
  }
  Emit(line);
}

void ProgressBar::Clear() {
  if (!drawn_) return;
  // The second carriage return leaves the cursor at the line's start for whatever is printed next.
  std::fprintf(stream_, "\r%s\r", std::string(width_, ' ').c_str());
  std::fflush(stream_);
  width_ = 0;
  drawn_ = false;
}

}  // namespace hillcast
