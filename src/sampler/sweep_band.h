// The workers of the grid sweep: each owns a band of columns and walks down
// the rows, sampling every point of a row once, so that a corner shared by
// neighbouring cells is computed once; the writer takes the rows in order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sampler/band_ring.h"
#include "sampler/grid_sweep.h"
#include "sampler/point_row.h"

namespace hillcast {

// Room that grows as it fills. realloc keeps a large block where it is or
// moves it without copying its pages (mremap), and nothing beyond what is
// written is touched.
class GrownRoom {
 public:
  GrownRoom() = default;
  GrownRoom(GrownRoom&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  GrownRoom& operator=(GrownRoom&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  ~GrownRoom() { std::free(data_); }
  char* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  // Throws std::bad_alloc, keeping the room as it was.
  void Grow(std::size_t size) {
    void* grown = std::realloc(data_, size);
    if (grown == nullptr) throw std::bad_alloc();
    data_ = static_cast<char*>(grown);
    size_ = size;
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

// One row of one band: the cells of columns [first, last) in row r.
struct BandRow {
  PointRow low, high;      // corners at CellZ and at the next CellZ, columns first..last
  PointRow centres;        // columns first..last - 1
  int stop_at = -1;        // the first cell (band-relative) that meets a failure
  std::vector<int> holes;  // instead, with holes: every such cell left out, in order
  // With holes, the cells cut along the rim, in order, and their cuts; the
  // rim points' texts stand in cut_text.
  std::vector<int> cut_cells;
  std::vector<CellCut> cuts;
  std::string cut_text;
  // Where each rim point's text stands in cut_text, until it stops growing.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> rim_spans;
  HeightRange cut_heights;  // of the rim points
  // The same points, when the sweep gathers an outline: they come in no
  // order along x, so the writer puts them in one by one.
  std::vector<Vector3> rim_points;
  SampleFailure failure;  // of the stop, or of the first hole
  std::exception_ptr error;
  std::vector<int> figures;  // the progress figure after each cell before stop_at
  // The records of the cells before stop_at but the holes, when the format
  // lets the workers put them together (room for every cell at its capacity,
  // in the band's block of texts).
  char* cells = nullptr;
  std::size_t cells_size = 0;
  GrownRoom grown_cells;  // their room instead, where the rows grow as they fill

  std::string_view CellText() const noexcept { return {cells, cells_size}; }
  // f(c, left_out, cut) for each cell before stop_at (band-relative, one
  // figure each), in order; left_out tells a hole, cut a cell cut along the
  // rim (nullptr for a whole cell).
  template <typename F>
  void ForEachCell(F f) const {
    auto hole = holes.begin();
    std::size_t next_cut = 0;
    for (int c = 0; c < static_cast<int>(figures.size()); ++c) {
      const bool left_out = hole != holes.end() && *hole == c;
      if (left_out) ++hole;
      const CellCut* cut = nullptr;
      if (next_cut < cut_cells.size() && cut_cells[next_cut] == c) cut = &cuts[next_cut++];
      f(c, left_out, cut);
    }
  }
  // The five point texts of cell c (band-relative), in the grid at (column, row).
  CellPoints Cell(int c, int column, int r, const CellCut* cut = nullptr) const noexcept {
    return CellPoints{
        {low.Text(c), low.Text(c + 1), high.Text(c), high.Text(c + 1), centres.Text(c)},
        column,
        r,
        cut};
  }
  // Whether the row has cells other than whole ones.
  bool AllWhole() const noexcept { return holes.empty() && cut_cells.empty(); }
};

inline const SweepSetup& SweepOf(const SweepSetup& s) noexcept { return s; }

// A band of columns, sampled row by row on its own thread.
class Band final : public BandRing<BandRow> {
 public:
  using Setup = SweepSetup;
  using Row = BandRow;
  // One band a worker: a row of plain cells costs about the same everywhere.
  static int BandsPerWorker(int /*columns*/, int /*workers*/) { return 1; }
  // Its rows take their room ahead (Reserve): no allocation while sampling.
  static constexpr bool kAllocatesWhileSampling = false;
  // Takes the ring of `depth` rows, with room for every cell's record at
  // its longest unless `room` says the rows grow; throws std::bad_alloc.
  Band(const SweepSetup& s, int first, int last, int depth, RowRoom room = RowRoom::kAhead);

  // Takes room for every row text the ring will hold, every point at its
  // longest and every point failing, so that the worker never allocates
  // while it samples (and, never allocating, costs no glibc arena: 64 MB of
  // address space). Taken, not touched; but the allocator's marks between
  // small blocks touch most pages, so only a sweep whose later allocations
  // could be refused takes it. Throws std::bad_alloc.
  void Reserve();
  // How many rows a band may run ahead of the writer (BandCrew).
  static int RingDepth(int columns, const MeshWriter& mesh);

 private:
  bool ProduceRow(int r, BandRow& row) override;  // false after a row that stops the band
  // The cells' figures and, when the format allows, their records.
  void FinishCells(BandRow& row, int r, int cells);
  // Cuts cell c of the row along the rim, or lists it as left out.
  void CutAlongRim(BandRow& row, int r, int c,
                   std::vector<std::pair<std::uint32_t, std::uint32_t>>* rim_spans);

  const SweepSetup& s_;
  std::vector<Extended> column_shares_;  // of the band's columns, for the figures
  std::unique_ptr<char[]> texts_;        // the rows' records, one block for the ring
  std::size_t grown_room_ = 0;           // a cell's room, where the rows grow instead
};

}  // namespace hillcast
