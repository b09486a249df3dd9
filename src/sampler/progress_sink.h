// Where the grid sweep reports its progress figure. The interactive tool
// writes it into the form's progress box; the batch tool draws a bar.
#pragma once
#include <cstdint>
#include <span>

namespace hillcast {

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // Before the first cell: how many cells the sweep will write.
  virtual void Begin(std::uint64_t /*cells*/) {}
  // After every cell: the integer part of DonePercent (0..99 in practice).
  // cells_done counts the cells written so far, the current one included.
  virtual void ShowFigure(int figure, std::uint64_t cells_done) = 0;
  // After a run of cells: ShowFigure for each of them, in order; cells_before
  // counts the cells written before the first. A sink that draws only now
  // and then may look at the last figure alone.
  virtual void ShowFigures(std::span<const int> figures, std::uint64_t cells_before) {
    for (const int figure : figures) ShowFigure(figure, ++cells_before);
  }
  // While the writer waits for the workers, every few tens of milliseconds:
  // the figure the sweep shows once it has written as many cells as the
  // workers have sampled so far (-1 before the first cell), which the
  // figures given to ShowFigure reach later. A slow row is written only once
  // it is sampled whole; this is how its progress can be shown as it goes.
  virtual void ShowFigureAhead(int /*figure*/) {}
  // After every row: the sweep's line end on the console.
  virtual void EndRow() = 0;
  // After the include file's closing line: the figure 100.
  virtual void ShowDone() = 0;
};

// Discards everything (tests, --quiet).
class NullProgress final : public ProgressSink {
 public:
  void ShowFigure(int, std::uint64_t) override {}
  void ShowFigures(std::span<const int>, std::uint64_t) override {}
  void EndRow() override {}
  void ShowDone() override {}
};

}  // namespace hillcast
