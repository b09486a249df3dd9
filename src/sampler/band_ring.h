// How a band of columns hands its rows to the writer: a ring of rows that
// the band's thread fills in order and the writer takes in order, the
// producer napping while the ring is full. The plain sweep's bands and the
// refined sweep's bands share it; each says how a row is produced.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace hillcast {

// A ring holds two rows at least: a row may take what it shares with the
// row before from that row's slot.
inline constexpr int kMinRingDepth = 2, kMaxRingDepth = 64;

// Whether a band's rows take room for their longest texts when it is built
// (a worker, which must not allocate while it samples) or grow as they fill
// (the one band the writer samples itself, when the room ahead cannot be
// had: only the memory the rows really take can then end the run).
enum class RowRoom { kAhead, kAsNeeded };

// How often a writer that waits for a band looks up from the wait.
inline constexpr std::chrono::milliseconds kWaitTick{20};

// Row must hold `std::exception_ptr error`: what the producer threw, which
// the writer rethrows when it takes the row.
template <class Row>
class BandRing {
 public:
  virtual ~BandRing() = default;
  BandRing(const BandRing&) = delete;
  BandRing& operator=(const BandRing&) = delete;

  // On the band's own thread: produces rows until the last, a row that stops
  // the band, or Stop.
  void Run() {
    LowerPriority();
    for (int r = 0; Step(r); ++r) {}
  }
  // On one thread for several bands: row by row, each band's row in turn,
  // so that bands whose rows take long share the thread with others.
  static void RunGroup(const std::vector<BandRing*>& group) {
    LowerPriority();
    std::vector<bool> done(group.size(), false);
    for (int r = 0;; ++r) {
      bool any = false;
      for (std::size_t i = 0; i < group.size(); ++i) {
        if (done[i]) continue;
        if (group[i]->Step(r)) {
          any = true;
        } else {
          done[i] = true;
        }
      }
      if (!any) return;
    }
  }
  // For a band without a thread of its own: the writer produces each row
  // when it asks for it.
  void RunOnDemand() noexcept { on_demand_ = true; }
  // Waits for row r; nullptr when the band stopped before producing it.
  // While it waits, while_waiting (if any) is called every kWaitTick, on the
  // waiting thread and outside the band's lock; what it throws ends the wait.
  const Row* Await(int r, const std::function<void()>& while_waiting = {}) {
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
    return produced_ > r ? &ring_[Slot(r)] : nullptr;
  }
  // The writer is done with its oldest row. Waking a thread costs the
  // writer a system call, so it never wakes the producer: a producer that
  // finds the ring full naps and looks again.
  void Release() {
    std::lock_guard lock(mutex_);
    bytes_in_flight_ -= row_bytes_[Slot(consumed_)];
    ++consumed_;
  }
  void Stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    cv_.notify_all();
  }
  int first() const noexcept { return first_; }
  int last() const noexcept { return last_; }
  // The cells the band has finished sampling, over every row so far: a row's
  // cells are complete one after another, not only at its end.
  std::uint64_t CellsSampled() const noexcept {
    return cells_sampled_.load(std::memory_order_relaxed);
  }

 protected:
  BandRing(int first, int last, int rows, int depth)
      : first_(first),
        last_(last),
        rows_(rows),
        ring_(static_cast<std::size_t>(depth)),
        row_bytes_(static_cast<std::size_t>(depth), 0) {}

  // For a band whose rows differ in size: the bytes a produced row holds.
  // While its rows the writer has not released hold more than the budget
  // (SetByteBudget), the producer waits, however deep the ring; a single
  // row may always be in flight.
  virtual std::size_t RowBytes(const Row& /*row*/) const { return 0; }
  void SetByteBudget(std::size_t bytes) noexcept { byte_budget_ = bytes; }

  // Fills the ring's slot of row r, which the writer is done with; the slot
  // of row r - 1 stays intact, as the ring holds two rows at least. False
  // after a row that stops the band.
  virtual bool ProduceRow(int r, Row& row) = 0;
  // After each cell a row's production finishes; the producer alone writes it.
  void CountCell() noexcept {
    cells_sampled_.store(cells_sampled_.load(std::memory_order_relaxed) + 1,
                         std::memory_order_relaxed);
  }
  std::atomic<std::uint64_t>* cells_sampled() noexcept { return &cells_sampled_; }
  int Depth() const noexcept { return static_cast<int>(ring_.size()); }
  std::vector<Row>& ring() noexcept { return ring_; }

 private:
  std::size_t Slot(int r) const noexcept { return static_cast<std::size_t>(r % Depth()); }
  static void LowerPriority();
  // Produces row r once the ring has room for it: false, the band
  // finished, after its last row, a row that stops it, an error or Stop.
  bool Step(int r) noexcept {
    bool more = r < rows_;
    if (more) {
      std::unique_lock lock(mutex_);
      const auto full = [&] {
        return produced_ - consumed_ >= Depth() ||
               (byte_budget_ > 0 && produced_ > consumed_ && bytes_in_flight_ > byte_budget_);
      };
      while (full() && !stopping_) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        lock.lock();
      }
      more = !stopping_;
    }
    try {
      if (more) more = Publish(r);
    } catch (...) {
      std::lock_guard lock(mutex_);
      ring_[Slot(produced_)].error = std::current_exception();
      ++produced_;
      more = false;
    }
    if (!more) {
      std::lock_guard lock(mutex_);
      finished_ = true;
      cv_.notify_all();
    }
    return more;
  }
  bool Publish(int r) {
    Row& row = ring_[Slot(r)];
    const bool more = ProduceRow(r, row);
    const std::size_t bytes = RowBytes(row);
    std::lock_guard lock(mutex_);
    row_bytes_[Slot(r)] = bytes;
    bytes_in_flight_ += bytes;
    ++produced_;
    if (writer_waiting_) cv_.notify_all();
    return more;
  }
  // The writer has released every earlier row, so the slot is free.
  void ProduceOnDemand(int r) noexcept {
    if (finished_ || produced_ > r) return;
    try {
      if (!Publish(r) || produced_ == rows_) finished_ = true;
    } catch (...) {
      ring_[Slot(produced_)].error = std::current_exception();
      ++produced_;
      finished_ = true;
    }
  }

  const int first_, last_, rows_;
  std::vector<Row> ring_;
  std::vector<std::size_t> row_bytes_;  // of each slot's row, while in flight
  std::size_t bytes_in_flight_ = 0, byte_budget_ = 0;
  std::mutex mutex_;
  std::condition_variable cv_;
  int produced_ = 0, consumed_ = 0;
  bool writer_waiting_ = false;
  bool stopping_ = false, finished_ = false;
  bool on_demand_ = false;
  // Written by the band's producer alone; on a line of its own, as the
  // producer writes it after every cell.
  alignas(64) std::atomic<std::uint64_t> cells_sampled_{0};
};

// The writer is the sweep's critical path: its producers let it win a busy core.
void LowerBandThreadPriority() noexcept;

template <class Row>
void BandRing<Row>::LowerPriority() {
  LowerBandThreadPriority();
}

}  // namespace hillcast
