// The refined sweep (--refine LEVELS): each grid cell is split into four,
// recursively up to LEVELS times, where the surface is not flat enough, and
// the leaves are written as fans around their centres.
//
// Flatness: a cell is split when one of its edge midpoints departs from the
// mean of the edge's two corners, or its centre from the mean of its four
// corners, by more than tolerance x the height range (the range of a probe
// of at most 129 x 129 of the grid's corners and the centres beside them;
// the tolerance alone where the probe finds no range), or when the normals of two of its corners and edge
// midpoints are more than 10 degrees apart. The height test is relative to
// the whole range, so it misses a gentle bend beside a tall peak; the turn
// of the normals is not, and 10 degrees keeps the facets' turn below what
// shading or a silhouette shows while adding few cells on surfaces the
// height test already refines (the normals are the ones written: no
// centre's is asked for before its cell is left whole).
//
// Balance: cells that share an edge differ by at most one level, across
// grid cells too; a cell beside finer ones takes their edge's midpoint into
// its fan, so that every edge inside the mesh belongs to exactly two
// triangles. The balance of a row of grid cells depends on the rows beside
// it alone (what a cell of level 2 or finer forces stays within half a grid
// cell of it), but a cell's first split, which puts a midpoint into the fans
// beside it, may be forced from the cell beyond it: the sweep holds four
// rows of trees at a time, and writes a row once the two after it are
// balanced. The same holds across columns: the rows are refined on the sweep's workers, each a band
// of columns (RefineBand), and written in sweep order by the writer, so the
// files are the same for every thread count.
//
// Holes (--holes, --clip): a cell whose nine samples are some defined
// (CutDomain) and some not is split down to the finest level, so that rims
// get fine (one whose samples are all undefined is left out whole), and
// a finest leaf that meets a point without value is cut along the rim by
// CutFannedCell at the finest step, as the plain sweep cuts a cell: a rim
// point on an edge is the one the leaf across finds, bit for bit, numbered
// once. Balance keeps a coarser leaf off every cut edge (the edge's
// undefined end is one of its samples). A leaf the balance split may still
// meet a point without value its parent's samples missed; if it is not of
// the finest level it is left out (a gap in the rim, no crack). Normals that
// lack a difference are taken as the plain sweep takes them (SurfaceNormal).
//
// Coordinates: a refined position is the midpoint of its parent's two
// positions, stored as a Real6; the first midpoint is the grid's own centre,
// so a cell left whole is written as the plain sweep writes it. A vertex's
// normal takes its differences a tenth of the step of the finest cell it is
// a corner of (the step halved and stored once per level); a centre's, a
// tenth of its own cell's step, as in the plain sweep.
#pragma once
#include <cstdint>

#include "output/files/output_channel.h"
#include "sampler/grid_sweep.h"
#include "sampler/progress_sink.h"

namespace hillcast {

inline constexpr int kMostRefineLevels = 8;
inline constexpr Extended kDefaultTolerance = 0.001L;

struct RefineSetup {
  int levels = 0;                          // 1 to kMostRefineLevels
  Extended tolerance = kDefaultTolerance;  // a fraction of the height range
};

struct RefineOutcome {
  SweepOutcome swept;  // cells: the leaves written
  std::uint64_t triangles = 0;
  std::uint64_t vertices = 0;  // as the format counts them
};

// Writes the refined grid through the mesh writer's fans (MeshWriter::
// WritesFans, and WriteCutFan for cut leaves), to the open file whose header
// is written. Without holes, stops before the first grid cell that meets a
// point without value and reports it; with holes, reports the first such
// point only when every leaf is left out. Throws what
// the channel's CheckOutput or the progress sink throw, and RunStopped.
RefineOutcome RefineGrid(const SweepSetup& setup, const RefineSetup& refine, OutputChannel& out,
                         ProgressSink& progress);

}  // namespace hillcast
