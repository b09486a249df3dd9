// The grid sweep: every cell's five samples with their normals, the cell
// written by the mesh format in sweep order (row by row along z, cell by
// cell along x), and the progress figure after every cell.
//
// The samples are computed on worker threads, each owning a band of columns
// and walking down the rows, so that a corner shared by neighbouring cells is
// computed once; a single writer emits the cells in sweep order. Every value
// is the one the plain cell-by-cell walk computes: shared corners are
// identical bit for bit by construction.
#pragma once
#include <cstdint>
#include <optional>

#include "common/surface_outline.h"
#include "formula/compiled_formula.h"
#include "output/files/output_channel.h"
#include "output/mesh_writer.h"
#include "sampler/cut_cell.h"
#include "sampler/grid_plan.h"
#include "sampler/progress_sink.h"
#include "sampler/sample_failure.h"

namespace hillcast {

struct SweepSetup {
  const CompiledFormula& formula;
  const GridPlan& grid;
  MeshWriter& mesh;      // its texts on the workers, its cells on the writer
  unsigned threads = 1;  // the workers asked for; 0 for the default (SweepWorkers)
  // Cut a cell that meets a point without value along the edge of the
  // defined region (CutFannedCell), or leave it out (the mesh writer's
  // SkipCell) when no part of it is defined, instead of stopping there.
  bool holes = false;
  // Where the writer gathers the boxes of the points written (the fitted
  // scene's outline), or nullptr: no worker then spends a cycle on it.
  SurfaceOutline* outline = nullptr;
  // Heights outside the range count as points without value (with holes).
  std::optional<HeightClip> clip = std::nullopt;
  // The decimals the mesh writes its points with; -1 when it writes them in
  // full (the cut makes no triangle whose corners are written alike).
  int decimals = -1;
};

// What `threads` means wherever a run is set up (the job's options, the
// sweep's setup): the workers asked for, or 0 for the default, which puts
// every core to use: the writer on one and a worker on each of the others
// (one worker on one or two cores, or when the cores are not known, 0).
// A sweep starts no more workers than its memory allows (BandCrew).
constexpr unsigned SweepWorkers(unsigned threads, unsigned cores) noexcept {
  if (threads != 0) return threads;
  return cores > 2 ? cores - 1 : 1;
}

struct SweepOutcome {
  std::uint64_t cells = 0;          // cells written, whole or cut
  std::uint64_t left_out = 0;       // cells left out (holes)
  std::uint64_t cut = 0;            // cells written cut along the rim (holes)
  std::uint64_t cut_triangles = 0;  // the triangles of the cut cells
  SampleFailure failure;            // set when the sweep stopped at a point without value
  HeightRange heights;              // of the samples of the rows written whole
};

// Writes every cell through the mesh writer to the open include file, whose
// header is written already. Stops before the first cell that meets a point
// without value and reports it; with holes, leaves such cells out, and
// reports the first of them only when it leaves out every cell. Throws what the channel's CheckOutput or the
// progress sink throw.
SweepOutcome SweepGrid(const SweepSetup& setup, OutputChannel& out, ProgressSink& progress);

}  // namespace hillcast
