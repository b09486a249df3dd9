// The batch tool's progress bar on standard error: percent, cells done, rate;
// then, under --render, POV-Ray's rows and the time it has taken.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/render_runner.h"
#include "sampler/progress_sink.h"

namespace hillcast {

class ProgressBar final : public ProgressSink {
 public:
  explicit ProgressBar(std::FILE* stream);
  void Begin(std::uint64_t cells) override { total_ = cells; }
  void ShowFigure(int figure, std::uint64_t cells_done) override;
  void ShowFigures(std::span<const int> figures, std::uint64_t cells_before) override;
  void EndRow() override {}
  void ShowDone() override;
  void ShowRender(const RenderProgress& progress);
  // Draws the last render progress again once a second has passed since the
  // bar was drawn, so that its clock moves while POV-Ray says nothing.
  void TickRender();
  void Clear();  // wipes the bar before other output

 private:
  void Draw(int figure, std::uint64_t cells_done);
  void DrawWhenDue(int figure, std::uint64_t cells_done);
  void DrawRender(std::chrono::steady_clock::time_point now);
  void Emit(const std::string& line);

  std::FILE* stream_;
  std::uint64_t total_ = 0;
  std::chrono::steady_clock::time_point start_, last_draw_;
  std::chrono::steady_clock::time_point render_start_{};  // at the first ShowRender
  int render_phase_ = -1;                                 // last drawn
  RenderProgress render_;                                 // last shown
  bool drawn_ = false;
  std::size_t width_ = 0;  // of the line on the terminal, its trailing blank included
};

}  // namespace hillcast
