#include "sampler/band_crew.h"

#include "sampler/refine_band.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>
#include <thread>

namespace hillcast {

// Where the workers wait before their first row, until the crew knows
// whether every one of them has its thread.
class StartGate {
 public:
  // A worker's wait: true when the crew runs and the worker is to sample.
  bool Await() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return decided_; });
    return run_;
  }
  void Decide(bool run) {
    std::lock_guard lock(mutex_);
    decided_ = true;
    run_ = run;
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool decided_ = false, run_ = false;
};

namespace {

// Held aside while the workers take their memory, so that the writer keeps
// room for what it allocates during the sweep and after it.
constexpr std::size_t kWriterRoom = 8 << 20;

// Where an address-space or data limit is set, a worker's allocation during
// the sweep could be refused: the rows then take room for their longest
// texts ahead (Band::Reserve).
bool AllocationsMayBeRefused() {
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit{};
    if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return true;
  }
  return false;
}

// Address space taken and never touched: it counts against an address-space
// limit and the kernel's commit, not as memory in use.
class HeldRoom {
 public:
  explicit HeldRoom(std::size_t size)
      : size_(size),
        at_(size == 0 ? nullptr
                      : ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                               -1, 0)) {}
  ~HeldRoom() {
    if (held()) ::munmap(at_, size_);
  }
  HeldRoom(const HeldRoom&) = delete;
  HeldRoom& operator=(const HeldRoom&) = delete;
  bool held() const noexcept { return at_ != nullptr && at_ != MAP_FAILED; }

 private:
  std::size_t size_;
  void* at_;
};

}  // namespace

template <class B>
BandCrew<B>::BandCrew(const typename B::Setup& setup, int columns) {
  const SweepSetup& s = SweepOf(setup);
  int count = static_cast<int>(
      std::min<unsigned>(SweepWorkers(s.threads, std::thread::hardware_concurrency()), columns));
  // The rings take the most, and as much for few workers as for many: their
  // depth gives way first, then the workers. Threads refused after some
  // were started: as many workers as those.
  int depth = B::RingDepth(columns, s.mesh);
  const bool reserve = AllocationsMayBeRefused();
  // A band that allocates as it samples (its trees grow with the splits)
  // would take a glibc arena of its own on each worker thread, 64 MB of
  // address space: under such a limit it runs on the writer's thread alone.
  if (reserve && B::kAllocatesWhileSampling) count = 0;
  while (count > 0) {
    const Attempt a = TryWorkers(setup, columns, count, depth, reserve);
    if (a.ready == count) return;
    Dismiss();
    if (a.thread_refused && a.ready > 0) {
      count = a.ready;  // a limit on threads, or no memory for another one
    } else if (depth > kMinRingDepth) {
      depth = std::max(kMinRingDepth, depth / 2);
    } else if (count > 1) {
      count = std::clamp(a.ready, 1, count - 1);
    } else {
      count = 0;
    }
  }
  // One band without a thread: the writer samples each row as it asks.
  try {
    bands_.push_back(std::make_unique<B>(setup, 0, columns, kMinRingDepth));
    if (reserve) bands_.back()->Reserve();
  } catch (const std::bad_alloc&) {
    // Room for every point at its longest can be many times what a row
    // takes (about 330 MB against 60 MB for the union at 32767 cells a
    // row). The writer's thread needs none of it ahead, as it takes no arena
    // of its own: its rows grow as they fill.
    bands_.clear();
    bands_.push_back(std::make_unique<B>(setup, 0, columns, kMinRingDepth, RowRoom::kAsNeeded));
  }
  bands_.back()->RunOnDemand();
}

template <class B>
typename BandCrew<B>::Attempt BandCrew<B>::TryWorkers(const typename B::Setup& setup, int columns,
                                                      int count, int depth, bool reserve) {
  gate_ = std::make_unique<StartGate>();
  // With one worker the writer's room is not held: a run too tight for it
  // may still have room enough.
  const HeldRoom writer_room(count > 1 ? kWriterRoom : 0);
  if (count > 1 && !writer_room.held()) return {};
  // The threads first: their stacks are the least of it, and a heap that
  // the rings of an earlier attempt left behind cannot give room for them.
  Attempt attempt;
  StartGate* gate = gate_.get();
  // Worker t takes bands t, t + count, t + 2 count ...: neighbouring columns
  // go to different workers.
  const int per = std::max(1, B::BandsPerWorker(columns, count));
  const int total = count * per;
  int bands_ready = 0;
  bool grouped = false;
  try {
    threads_.reserve(static_cast<std::size_t>(count));
    bands_.reserve(static_cast<std::size_t>(total));
    for (int t = 0; t < count && !attempt.thread_refused; ++t) {
      threads_.push_back(std::make_unique<SizedThread>());
      attempt.thread_refused = !threads_.back()->Start(kSmallThreadStack, [this, t, gate] {
        if (!gate->Await()) return;
        const auto& group = groups_[static_cast<std::size_t>(t)];
        if (group.size() == 1) return group.front()->Run();
        BandRing<typename B::Row>::RunGroup(group);
      });
    }
    for (int b = 0; b < total && !attempt.thread_refused; ++b) {
      const int first = static_cast<int>(static_cast<long>(columns) * b / total);
      const int last = static_cast<int>(static_cast<long>(columns) * (b + 1) / total);
      bands_.push_back(std::make_unique<B>(setup, first, last, depth));
      if (reserve) bands_.back()->Reserve();
      ++bands_ready;
    }
    // The workers' groups are put together here, before the gate opens: a
    // worker that allocated its own as it started could meet the writer's
    // room, still held, and find an address-space limit used up.
    if (bands_ready == total && !attempt.thread_refused) {
      groups_.resize(static_cast<std::size_t>(count));
      for (int b = 0; b < total; ++b) {
        groups_[static_cast<std::size_t>(b % count)].push_back(
            bands_[static_cast<std::size_t>(b)].get());
      }
      grouped = true;
    }
  } catch (const std::bad_alloc&) {
    // No memory for a band's ring: ready tells how many workers had theirs.
  } catch (...) {
    gate_->Decide(false);  // so that the threads can be joined
    throw;
  }
  attempt.ready = bands_ready / per;
  // With a thread refused, ready tells how many were started.
  if (attempt.thread_refused) attempt.ready = static_cast<int>(threads_.size()) - 1;
  // Groups without memory: as if the last band had none.
  if (!grouped && attempt.ready == count) attempt.ready = count - 1;
  gate_->Decide(grouped);
  return attempt;
}

template <class B>
void BandCrew<B>::Dismiss() noexcept {
  threads_.clear();  // each joins: a worker that was not let run returns
  groups_.clear();
  bands_.clear();
  gate_.reset();
}

template <class B>
BandCrew<B>::~BandCrew() {
  for (auto& band : bands_) band->Stop();
  threads_.clear();
}

template class BandCrew<Band>;
template class BandCrew<RefineBand>;

}  // namespace hillcast
