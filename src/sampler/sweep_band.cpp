#include "sampler/sweep_band.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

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

// Whether a point of the cell has no text (no value, or clipped).
bool Incomplete(const BandRow& row, int c) {
  return row.low.Undefined(c) || row.low.Undefined(c + 1) || row.high.Undefined(c) ||
         row.high.Undefined(c + 1) || row.centres.Undefined(c);
}

static_assert(static_cast<int>(CutSegment::kSpokeLowLeft) == CellCut::kFirstSpoke &&
              static_cast<int>(CutSegment::kLeftEdge) == CellCut::kLeftEdge);
static_assert(CutCell::kMaxRim == CellCut::kMaxRim &&
              CutCell::kMaxTriangles == CellCut::kMaxTriangles);

constexpr std::size_t kReservedCuts = 64;             // a row's cut cells with room ahead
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
    if (s_.holes) {
      row.holes.reserve(corners);
      // The cuts of a row along a rim of a few crossings: more come with
      // an allocation, as cut cells are few.
      const std::size_t cuts = std::min<std::size_t>(corners, kReservedCuts);
      row.cut_cells.reserve(cuts);
      row.cuts.reserve(cuts);
      row.rim_spans.reserve(cuts * 2);
      row.cut_text.reserve(cuts * 2 * (s_.mesh.MostPointBytes() + kPointTextSlack));
      if (s_.outline) row.rim_points.reserve(cuts * 2);
    }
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
  row.ForEachCell([&](int c, bool left_out, const CellCut* cut) {
    if (left_out) return;  // no text
    char* at = row.cells + row.cells_size;
    row.cells_size += s_.mesh.PutCellText(row.Cell(c, first_ + c, r, cut), at);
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

// The rim is cut here, on the band's thread: the writer only writes it.
void Band::CutAlongRim(BandRow& row, int r, int c,
                       std::vector<std::pair<std::uint32_t, std::uint32_t>>* rim_spans) {
  const GridAxis &xs = s_.grid.xs, &zs = s_.grid.zs;
  const int column = first_ + c;
  const Extended x0 = xs.corners[column], x1 = xs.corners[column + 1];
  const Extended z0 = zs.corners[r], z1 = zs.corners[r + 1];
  const Vector3 samples[5] = {
      {x0, 0, z0}, {x1, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {xs.centres[column], 0, zs.centres[r]}};
  const GridFrame& g = s_.grid.frame;
  const hillcast::CutCell shape =
      CutFannedCell(CutDomain{s_.formula, g.XStep, g.ZStep, s_.clip, s_.decimals}, samples);
  if (shape.triangle_count == 0) {
    row.holes.push_back(c);
    return;
  }
  CellCut cut;
  cut.rim_count = shape.rim_count;
  for (int k = 0; k < shape.rim_count; ++k) {
    cut.rim_segment[k] = static_cast<std::uint8_t>(shape.rim_segment[k]);
    const auto begin = static_cast<std::uint32_t>(row.cut_text.size());
    s_.mesh.AppendPointText(shape.rim[k], shape.rim_normal[k], PointRole::kRim, {column, r},
                            &row.cut_text);
    rim_spans->push_back({begin, static_cast<std::uint32_t>(row.cut_text.size())});
    row.cut_text.append(kPointTextSlack, '\0');  // behind the text, outside every view
    row.cut_heights.Include(shape.rim[k].y);
    const Vector3& p = shape.rim[k];
    if (s_.outline) row.rim_points.push_back(p);
  }
  cut.triangle_count = shape.triangle_count;
  for (int t = 0; t < shape.triangle_count; ++t) {
    for (int i = 0; i < 3; ++i) cut.triangle[t][i] = shape.triangle[t][i];
  }
  row.cut_cells.push_back(c);
  row.cuts.push_back(cut);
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
  row.cut_cells.clear();
  row.cuts.clear();
  row.cut_text.clear();
  row.cut_heights = {};
  row.rim_points.clear();
  row.failure = {};
  const bool any_failure =
      !row.low.failures.empty() || !row.high.failures.empty() || !row.centres.failures.empty();
  row.rim_spans.clear();
  for (int c = 0; any_failure && c < width; ++c) {
    const SampleFailure failure = CellFailure(row, c);
    if (!failure && !Incomplete(row, c)) continue;
    if (failure && !row.failure) row.failure = failure;
    if (!s_.holes) {
      row.stop_at = c;
      break;
    }
    CutAlongRim(row, r, c, &row.rim_spans);
  }
  // The texts are in place: the cuts' views of them.
  std::size_t rim = 0;
  for (CellCut& cut : row.cuts) {
    for (int k = 0; k < cut.rim_count; ++k, ++rim) {
      const auto [begin, end] = row.rim_spans[rim];
      cut.rim_text[k] = std::string_view(row.cut_text).substr(begin, end - begin);
    }
  }
  FinishCells(row, r, row.stop_at >= 0 ? row.stop_at : width);
  std::lock_guard lock(mutex_);
  ++produced_;
  if (writer_waiting_) cv_.notify_all();
  return row.stop_at < 0;
}

}  // namespace hillcast
