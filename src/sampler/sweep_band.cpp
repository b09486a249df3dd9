#include "sampler/sweep_band.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "sampler/progress_figure.h"

namespace hillcast {
namespace {

// The cell's failure in sweep order: the five heights, then the five normals.
SampleFailure CellFailure(const BandRow& row, int c) {
  const PointRow* rows[5] = {&row.low, &row.low, &row.high, &row.high, &row.centres};
  const int cols[5] = {c, c + 1, c, c + 1, c};
  for (bool of_height : {true, false}) {
    for (int i = 0; i < 5; ++i) {
      if (const SampleFailure f = rows[i]->FailureOf(cols[i], of_height)) return f;
    }
  }
  return {};
}

constexpr int kWorkerNice = 5;                        // below the writer thread
constexpr auto kNap = std::chrono::microseconds(50);  // a worker's wait for room
}  // namespace

Band::Band(const SweepSetup& s, int first, int last, int depth)
    : s_(s), first_(first), last_(last), ring_(depth) {
  for (int c = first; c < last; ++c) {
    column_shares_.push_back(ColumnShare(s.grid.frame, s.grid.xs.corners[c]));
  }
  const std::size_t room = s.mesh.CellTextCapacity() * static_cast<std::size_t>(last - first);
  if (room == 0) return;
  // Untouched until written: only the text itself takes memory. One block,
  // as every mapping made and unmapped costs all the band threads' cores.
  texts_.reset(new char[room * ring_.size()]);
  for (std::size_t i = 0; i < ring_.size(); ++i) ring_[i].cells = texts_.get() + i * room;
}

void Band::Reserve() {
  const std::size_t corners = static_cast<std::size_t>(last_ - first_) + 1;
  const std::size_t text = corners * s_.mesh.MostPointBytes() + kPointTextSlack;
  for (BandRow& row : ring_) {
    for (PointRow* points : {&row.low, &row.high, &row.centres}) {
      points->text.reserve(text);
      points->ends.reserve(corners);
      points->failures.reserve(corners);
      if (s_.outline) {
        points->outline.boxes.reserve(std::min<std::size_t>(corners + 1, kOutlineBlocks));
      }
    }
    row.figures.reserve(corners);
    if (s_.holes) row.holes.reserve(corners);
  }
}

void Band::Run() {
  // The writer is the sweep's critical path: let it win a busy core.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNice);
  try {
    Produce();
  } catch (...) {
    std::lock_guard lock(mutex_);
    ring_[produced_ % Depth()].error = std::current_exception();
    ++produced_;
    cv_.notify_all();
  }
}

const BandRow* Band::Await(int r, const std::function<void()>& while_waiting) {
  if (on_demand_) ProduceOnDemand(r);
  std::unique_lock lock(mutex_);
  const auto ready = [&] { return produced_ > r || finished_; };
  while (!ready()) {
    writer_waiting_ = true;
    const bool woken = cv_.wait_for(lock, kWaitTick, ready);
    writer_waiting_ = false;
    if (woken || !while_waiting) continue;
    lock.unlock();
    while_waiting();
    lock.lock();
  }
  return produced_ > r ? &ring_[r % Depth()] : nullptr;
}
// Waking a thread costs the writer a system call, so it never wakes a
// worker: a worker that finds the ring full naps and looks again.
void Band::Release() {
  std::lock_guard lock(mutex_);
  ++consumed_;
}
void Band::Stop() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  cv_.notify_all();
}

void Band::Produce() {
  const int rows = s_.grid.zs.cells();
  for (int r = 0; r < rows; ++r) {
    {
      std::unique_lock lock(mutex_);
      while (produced_ - consumed_ >= Depth() && !stopping_) {
        lock.unlock();
        std::this_thread::sleep_for(kNap);
        lock.lock();
      }
      if (stopping_) break;
    }
    if (!ProduceRow(r)) break;
  }
  std::lock_guard lock(mutex_);
  finished_ = true;
  cv_.notify_all();
}

void Band::FinishCells(BandRow& row, int r, int cells) {
  const Extended row_share = RowShare(s_.grid.frame, s_.grid.zs.corners[r]);
  row.figures.resize(static_cast<std::size_t>(cells));
  for (int c = 0; c < cells; ++c) row.figures[c] = ProgressFigure(row_share, column_shares_[c]);
  row.cells_size = 0;
  if (!row.cells) return;
  row.ForEachCell([&](int c, bool left_out) {
    if (left_out) return;  // no text
    char* at = row.cells + row.cells_size;
    row.cells_size += s_.mesh.PutCellText(row.Cell(c, first_ + c, r), at);
  });
}

// The writer has released every earlier row, so the slot is free; the
// previous row's slot stays intact, as the ring holds at least two.
void Band::ProduceOnDemand(int r) noexcept {
  if (finished_ || produced_ > r) return;
  try {
    if (!ProduceRow(r) || produced_ == s_.grid.zs.cells()) finished_ = true;
  } catch (...) {
    ring_[produced_ % Depth()].error = std::current_exception();
    ++produced_;
    finished_ = true;
  }
}

bool Band::ProduceRow(int r) {
  const int width = last_ - first_;
  BandRow& row = ring_[r % Depth()];  // the writer is done with this slot
  // The corners at this CellZ are the previous row's high corners; that
  // slot stays intact until the ring comes round to it again.
  if (r > 0) row.low = ring_[(r - 1) % Depth()].high;
  SampleCellRow(s_, first_, width, r, r == 0 ? &row.low : nullptr, &row.high, &row.centres,
                &cells_sampled_);
  row.stop_at = -1;
  row.holes.clear();
  row.failure = {};
  const bool any_failure =
      !row.low.failures.empty() || !row.high.failures.empty() || !row.centres.failures.empty();
  for (int c = 0; any_failure && c < width; ++c) {
    const SampleFailure failure = CellFailure(row, c);
    if (!failure) continue;
    if (!row.failure) row.failure = failure;
    if (!s_.holes) {
      row.stop_at = c;
      break;
    }
    row.holes.push_back(c);
  }
  FinishCells(row, r, row.stop_at >= 0 ? row.stop_at : width);
  std::lock_guard lock(mutex_);
  ++produced_;
  if (writer_waiting_) cv_.notify_all();
  return row.stop_at < 0;
}

}  // namespace hillcast
