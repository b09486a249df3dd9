#include "sampler/grid_sweep.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "formula/register_rounding.h"
#include "output/mesh_file.h"
#include "sampler/point_row.h"

namespace hillcast {
namespace {

// One row of one band: the cells of columns [first, last) in row r.
struct BandRow {
  PointRow low, high;  // corners at CellZ and at the next CellZ, columns first..last
  PointRow centres;    // columns first..last - 1
  int stop_at = -1;    // the first cell (band-relative) that meets a failure
  SampleFailure failure;
  std::exception_ptr error;
};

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

// How many rows a band may run ahead of the writer. The slack absorbs the
// moments a worker waits for a core; the bytes in flight stay about the same
// whatever the grid, so memory stays flat.
constexpr std::size_t kBytesInFlight = 768 * 1024;
constexpr int kMinRingDepth = 2, kMaxRingDepth = 16;
constexpr int kWorkerNice = 5;  // below the writer thread
constexpr auto kNap = std::chrono::microseconds(50);  // a worker's wait for room

int RingDepth(int columns, int decimals) {
  // Three runs of points a row; a point's text holds six numbers.
  const std::size_t row_bytes =
      3 * static_cast<std::size_t>(columns) * (8 + 6 * (static_cast<std::size_t>(decimals) + 5));
  const std::size_t depth = kBytesInFlight / std::max<std::size_t>(row_bytes, 1);
  return static_cast<int>(std::clamp<std::size_t>(depth, kMinRingDepth, kMaxRingDepth));
}

// A band of columns, sampled row by row on its own thread.
class Band {
 public:
  Band(const SweepSetup& s, int first, int last, int depth)
      : s_(s), first_(first), last_(last), ring_(depth) {}

  void Run() {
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

  // Waits for row r; nullptr when the band stopped before producing it.
  const BandRow* Await(int r) {
    std::unique_lock lock(mutex_);
    if (produced_ <= r && !finished_) {
      writer_waiting_ = true;
      cv_.wait(lock, [&] { return produced_ > r || finished_; });
      writer_waiting_ = false;
    }
    return produced_ > r ? &ring_[r % Depth()] : nullptr;
  }
  // Waking a thread costs the writer a system call, so it never wakes a
  // worker: a worker that finds the ring full naps and looks again.
  void Release() {
    std::lock_guard lock(mutex_);
    ++consumed_;
  }
  void Stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    cv_.notify_all();
  }
  int first() const noexcept { return first_; }
  int last() const noexcept { return last_; }

 private:
  void Produce() {
    const Extended* corner_x = s_.xs->corners.data() + first_;
    const Extended* centre_x = s_.xs->centres.data() + first_;
    const int width = last_ - first_;
    const int rows = s_.zs->cells();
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
      BandRow& row = ring_[r % Depth()];  // the writer is done with this slot
      // The corners at this CellZ are the previous row's high corners; that
      // slot stays intact until the ring comes round to it again.
      if (r == 0) {
        SamplePoints(s_, corner_x, width + 1, s_.zs->corners[0], kCornerJoin, &row.low);
      } else {
        row.low = ring_[(r - 1) % Depth()].high;
      }
      SamplePoints(s_, corner_x, width + 1, s_.zs->corners[r + 1], kCornerJoin, &row.high);
      SamplePoints(s_, centre_x, width, s_.zs->centres[r], kRecordTail, &row.centres);
      row.stop_at = -1;
      const bool any_failure =
          !row.low.failures.empty() || !row.high.failures.empty() || !row.centres.failures.empty();
      for (int c = 0; any_failure && c < width; ++c) {
        row.failure = CellFailure(row, c);
        if (row.failure) {
          row.stop_at = c;
          break;
        }
      }
      std::lock_guard lock(mutex_);
      ++produced_;
      if (writer_waiting_) cv_.notify_all();
      if (row.stop_at >= 0) break;
    }
    std::lock_guard lock(mutex_);
    finished_ = true;
    cv_.notify_all();
  }

  const SweepSetup& s_;
  const int first_, last_;
  int Depth() const noexcept { return static_cast<int>(ring_.size()); }

  std::vector<BandRow> ring_;
  std::mutex mutex_;
  std::condition_variable cv_;
  int produced_ = 0, consumed_ = 0;
  bool writer_waiting_ = false;
  bool stopping_ = false, finished_ = false;
};

// The four records of one cell, fanned around its centre. Every corner text
// already ends in what follows it in a record (the corners 0 to 3 always come
// first or second, the centre last), so a record is four copies; each is made
// in whole chunks, which the padding behind the texts and the room reserved in
// the buffer allow.
constexpr std::size_t kCellTextCapacity = 4 * (kTriangleRecordCapacity + 3 * kTextChunk);

std::size_t CopyInChunks(char* out, const char* text, std::size_t size) {
  for (std::size_t i = 0; i < size; i += kTextChunk) std::memcpy(out + i, text + i, kTextChunk);
  return size;
}

std::size_t CopyInChunks(char* out, std::string_view text) {
  return CopyInChunks(out, text.data(), text.size());
}

std::size_t WriteCellText(const BandRow& row, int c, char* out) {
  static constexpr char kHead[2 * kTextChunk] = "\tsmooth_triangle\r\n\t{\r\n\t\t";
  static_assert(kRecordHead.size() < sizeof kHead);
  const std::string_view p[5] = {row.low.Text(c), row.low.Text(c + 1), row.high.Text(c),
                                 row.high.Text(c + 1), row.centres.Text(c)};
  constexpr int kFan[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
  std::size_t n = 0;
  for (const auto& edge : kFan) {
    n += CopyInChunks(out + n, kHead, kRecordHead.size());
    n += CopyInChunks(out + n, p[edge[0]]);
    n += CopyInChunks(out + n, p[edge[1]]);
    n += CopyInChunks(out + n, p[4]);
  }
  return n;
}

// Appends the cell's records, written in place in the channel's buffer.
void AppendCell(OutputChannel& out, const BandRow& row, int c) {
  if (char* room = out.Reserve(kCellTextCapacity)) {
    out.Commit(WriteCellText(row, c, room));
    return;
  }
  char text[kCellTextCapacity];  // the channel has failed or cannot offer room
  out.WriteBytes(text, WriteCellText(row, c, text));
}

unsigned ThreadCount(unsigned requested) {
  if (requested != 0) return requested;
  return std::max(1u, std::thread::hardware_concurrency());
}

// Stops and joins the band threads however the writer leaves.
class BandCrew {
 public:
  BandCrew(const SweepSetup& s, int columns) {
    const int count = static_cast<int>(std::min<unsigned>(ThreadCount(s.threads), columns));
    for (int b = 0; b < count; ++b) {
      const int first = static_cast<int>(static_cast<long>(columns) * b / count);
      const int last = static_cast<int>(static_cast<long>(columns) * (b + 1) / count);
      bands_.push_back(std::make_unique<Band>(s, first, last, RingDepth(columns, s.decimals)));
    }
    for (auto& band : bands_) threads_.emplace_back([b = band.get()] { b->Run(); });
  }
  ~BandCrew() {
    for (auto& band : bands_) band->Stop();
    for (auto& t : threads_) t.join();
  }
  std::vector<std::unique_ptr<Band>>& bands() { return bands_; }

 private:
  std::vector<std::unique_ptr<Band>> bands_;
  std::vector<std::thread> threads_;
};

}  // namespace

// The figure stays far inside the Real6 range, so its stores cannot fail.
Extended RowShare(const SweepSetup& s, Extended cell_z) noexcept {
  Extended share = 0;
  (void)RoundToReal6Fast((cell_z - s.z1) / s.ZRange, &share);
  return share;
}

Extended ColumnShare(const SweepSetup& s, Extended cell_x) noexcept {
  return (cell_x - s.x1) / (static_cast<Extended>(s.Zsteps) * s.XRange);
}

int ProgressFigure(Extended row_share, Extended column_share) noexcept {
  Extended done = 0;
  (void)RoundToReal6Fast(row_share + column_share, &done);
  (void)RoundToReal6Fast(done * 100.0L, &done);
  return static_cast<int>(done);
}

SweepOutcome SweepGrid(const SweepSetup& s, OutputChannel& out, ProgressSink& progress) {
  SweepOutcome outcome;
  const int rows = s.zs->cells();
  const int columns = s.xs->cells();
  if (columns == 0 || rows == 0) {
    for (int r = 0; r < rows; ++r) progress.EndRow();
    return outcome;
  }
  std::vector<Extended> column_shares(columns);
  for (int c = 0; c < columns; ++c) column_shares[c] = ColumnShare(s, s.xs->corners[c]);
  BandCrew crew(s, columns);
  for (int r = 0; r < rows; ++r) {
    const Extended row_share = RowShare(s, s.zs->corners[r]);
    for (auto& band : crew.bands()) {
      const BandRow* row = band->Await(r);
      if (row == nullptr) return outcome;  // cannot happen: a band stops only at a failure
      if (row->error) std::rethrow_exception(row->error);
      const int width = band->last() - band->first();
      const int stop = row->stop_at >= 0 ? row->stop_at : width;
      for (int c = 0; c < stop; ++c) {
        AppendCell(out, *row, c);
        out.CheckOutput();
        ++outcome.cells;
        progress.ShowFigure(ProgressFigure(row_share, column_shares[band->first() + c]),
                            outcome.cells);
      }
      if (row->stop_at >= 0) {
        outcome.failure = row->failure;
        return outcome;
      }
      band->Release();
    }
    progress.EndRow();
  }
  return outcome;
}

}  // namespace hillcast
