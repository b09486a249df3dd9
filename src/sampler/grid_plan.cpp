#include "sampler/grid_plan.h"

namespace hillcast {

std::optional<std::string> PlanAxis(Extended low, Extended high, Extended step, Extended half,
                                    long max_cells, GridAxis* axis) {
  axis->corners.clear();
  axis->centres.clear();
  Extended position = low;
  while (position < high - half) {
    if (static_cast<long>(axis->centres.size()) >= max_cells) {
      return "the grid cannot be swept: the positions advance by less than one step";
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
