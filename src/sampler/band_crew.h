// The sweep's workers: how many bands a sweep runs, and their threads. The
// plain sweep runs Bands, the refined sweep RefineBands: a band B is built
// as B(setup, first, last, depth) from its B::Setup, for columns [first, last)
// with a ring of `depth` rows (throwing std::bad_alloc); it says how deep its
// ring may be with B::RingDepth(columns, mesh), takes its room ahead with
// Reserve and runs as a BandRing. SweepOf(setup) is the sweep's setup.
#pragma once
#include <memory>
#include <vector>

#include "common/sized_thread.h"
#include "sampler/grid_sweep.h"
#include "sampler/sweep_band.h"

namespace hillcast {

class StartGate;

// Plans the bands and stops and joins their threads however the writer
// leaves. Every worker takes the memory of its band (its thread, its ring of
// rows) before any band is sampled, while room for the writer is held
// aside; where some cannot have theirs, the crew is planned again with
// shallower rings, then fewer bands, down to one, which changes no byte of
// the files. A single band whose thread is refused is sampled by the writer
// itself, its rows growing as they fill where the room for their longest
// texts cannot be had (B(setup, first, last, depth, RowRoom::kAsNeeded));
// only when that band's memory cannot be had does the crew throw
// std::bad_alloc. A worker takes B::BandsPerWorker(columns, workers) bands
// in turn (bands t, t + W, ... of W workers), row by row; a band that
// allocates as it samples (B::kAllocatesWhileSampling) is sampled by the
// writer alone where an address-space or data limit is set.
template <class B>
class BandCrew {
 public:
  BandCrew(const typename B::Setup& setup, int columns);
  ~BandCrew();
  BandCrew(const BandCrew&) = delete;
  BandCrew& operator=(const BandCrew&) = delete;

  std::vector<std::unique_ptr<B>>& bands() { return bands_; }

 private:
  struct Attempt {
    int ready = 0;                // bands with their memory and thread
    bool thread_refused = false;  // the system started no more threads
  };
  // Bands for `count` workers with rings of `depth` rows (and their texts'
  // room, with `reserve`), each sampled on its own thread once all have
  // their memory and thread (ready == count).
  Attempt TryWorkers(const typename B::Setup& setup, int columns, int count, int depth,
                     bool reserve);
  void Dismiss() noexcept;

  std::unique_ptr<StartGate> gate_;
  std::vector<std::unique_ptr<B>> bands_;
  std::vector<std::vector<BandRing<typename B::Row>*>> groups_;  // each worker's bands
  std::vector<std::unique_ptr<SizedThread>> threads_;
};

}  // namespace hillcast
