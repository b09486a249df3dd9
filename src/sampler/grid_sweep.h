// The grid sweep: every cell's five samples with their normals, four smooth
// triangles per cell in sweep order (row by row along z, cell by cell along
// x), and the progress figure after every cell.
//
// The samples are computed on worker threads, each owning a band of columns
// and walking down the rows, so that a corner shared by neighbouring cells is
// computed once; a single writer emits the cells in sweep order. Every value
// is the one the plain cell-by-cell walk computes: shared corners are
// identical bit for bit by construction.
#pragma once
#include <cstdint>

#include "formula/compiled_formula.h"
#include "output/output_channel.h"
#include "sampler/grid_plan.h"
#include "sampler/progress_sink.h"
#include "sampler/vertex_normals.h"

namespace hillcast {

struct SweepSetup {
  const CompiledFormula* formula = nullptr;
  Extended x1 = 0, z1 = 0;
  Extended XRange = 0, ZRange = 0, XStep = 0, ZStep = 0;
  int Zsteps = 0;
  int decimals = 2;
  unsigned threads = 1;           // 0: all cores
  const GridAxis* xs = nullptr;   // planned by PlanAxis
  const GridAxis* zs = nullptr;
};

struct SweepOutcome {
  std::uint64_t cells = 0;  // cells written
  SampleFailure failure;    // set when the sweep stopped at a point without value
};

// Writes the records of every cell to the open include file. Stops before the
// first cell that meets a point without value and reports it. Throws what
// the channel's CheckOutput or the progress sink throw.
SweepOutcome SweepGrid(const SweepSetup& setup, OutputChannel& out, ProgressSink& progress);

}  // namespace hillcast
