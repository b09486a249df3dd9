#include "sampler/grid_plan.h"

#include <utility>

namespace hillcast {

std::optional<std::string> PlanAxis(Extended low, Extended high, Extended step, Extended half,
                                    long max_cells, GridAxis* axis) {
  axis->corners.clear();
  axis->centres.clear();
  Extended position = low;
  while (position < high - half) {
    if (static_cast<long>(axis->centres.size()) >= max_cells) {
      return "the grid cannot be swept: the positions advance by less than a step";
    }
    Extended centre, next;
    if (!RoundToReal6(position + half, &centre) || !RoundToReal6(position + step, &next)) {
      return "the grid reaches beyond the largest number (1.7E38)";
    }
    if (!(next > position)) {
      return "the grid cannot be swept: the step is too small to move a position";
    }
    axis->corners.push_back(position);
    axis->centres.push_back(centre);
    position = next;
  }
  if (!axis->centres.empty()) axis->corners.push_back(position);
  return std::nullopt;
}

}  // namespace hillcast

namespace hillcast {
namespace {

// Throws Real6Overflow when a derived value has no Real6 form.
void DeriveSteps(GridFrame& g) {
  g.XRange = Real6::Store(g.x2 - g.x1).value();
  g.ZRange = Real6::Store(g.z2 - g.z1).value();
  g.XStep = Real6::Store(g.XRange / static_cast<Extended>(g.Xsteps)).value();
  g.ZStep = Real6::Store(g.ZRange / static_cast<Extended>(g.Zsteps)).value();
  g.XHalfStep = Real6::Store(g.XStep / 2.0L).value();
  g.ZHalfStep = Real6::Store(g.ZStep / 2.0L).value();
}

// Bounds the walk along an axis generously: rounding may add or drop a cell,
// never double the count.
long MaxCells(int steps) { return 2L * steps + 16; }

}  // namespace

std::optional<std::string> PlanGrid(Extended x1, Extended z1, Extended x2, Extended z2, int Xsteps,
                                    int Zsteps, GridPlan* plan) {
  GridFrame& g = plan->frame;
  g = GridFrame{x1, z1, x2, z2, Xsteps, Zsteps};
  if (g.x2 < g.x1) std::swap(g.x1, g.x2);
  if (g.z2 < g.z1) std::swap(g.z1, g.z2);
  if (Xsteps < 1) return "Xsteps must be at least 1";
  if (Zsteps < 1) return "Zsteps must be at least 1";
  try {
    DeriveSteps(g);
  } catch (const Real6Overflow&) {
    return "the ranges are too wide: their width must stay below 1.7E38";
  }
  const std::optional<std::string> along_x =
      PlanAxis(g.x1, g.x2, g.XStep, g.XHalfStep, MaxCells(Xsteps), &plan->xs);
  if (auto m = PlanAxis(g.z1, g.z2, g.ZStep, g.ZHalfStep, MaxCells(Zsteps), &plan->zs)) {
    return along_x ? "along x, " + *along_x : "along z, " + *m;
  }
  // No row (z1 = z2): the x axis is never walked, so it cannot stall the
  // sweep; the include file holds the empty union.
  if (plan->zs.cells() == 0) {
    plan->xs = GridAxis{};
    return std::nullopt;
  }
  if (along_x) return "along x, " + *along_x;
  return std::nullopt;
}

}  // namespace hillcast
