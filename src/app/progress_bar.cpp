#include "app/progress_bar.h"

#include <string>

namespace hillcast {

namespace {
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;
}  // namespace

ProgressBar::ProgressBar(std::FILE* stream)
    : stream_(stream), start_(std::chrono::steady_clock::now()) {
  last_draw_ = start_ - kRedrawEvery;
}

void ProgressBar::ShowFigure(int figure, std::uint64_t cells_done) {
  // Checking the clock once per 256 cells keeps the bar off the hot path.
  if ((cells_done & 0xff) != 0 && cells_done != 1) return;
  DrawWhenDue(figure, cells_done);
}

void ProgressBar::ShowFigures(std::span<const int> figures, std::uint64_t cells_before) {
  if (!figures.empty()) DrawWhenDue(figures.back(), cells_before + figures.size());
}

void ProgressBar::DrawWhenDue(int figure, std::uint64_t cells_done) {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_draw_ < kRedrawEvery) return;
  last_draw_ = now;
  Draw(figure, cells_done);
}

void ProgressBar::ShowDone() {
  Draw(100, total_);
  Clear();
}

void ProgressBar::Draw(int figure, std::uint64_t cells_done) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const int filled = figure * kBarWidth / 100;
  const std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, '.');
  std::fprintf(stream_, "\r[%s] %3d%%  %llu/%llu cells  %.0f cells/s ", bar.c_str(), figure,
               static_cast<unsigned long long>(cells_done), static_cast<unsigned long long>(total_),
               seconds > 0 ? static_cast<double>(cells_done) / seconds : 0.0);
  std::fflush(stream_);
  drawn_ = true;
}

void ProgressBar::Clear() {
  if (!drawn_) return;
  std::fprintf(stream_, "\r\033[K");
  std::fflush(stream_);
  drawn_ = false;
}

}  // namespace hillcast
