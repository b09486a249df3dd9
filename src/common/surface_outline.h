// What the fitted scene needs to know of the surface's shape, gathered by the
// sweep in flat memory: the ground rectangle of the grid cut into at most
// kOutlineBlocks x kOutlineBlocks blocks, and for each block the box of the
// points written in it (their lowest and highest x, z and height). Every
// point of the surface lies in one of these boxes, so the boxes' corners seen
// from any camera enclose the surface's silhouette; on a grid of fewer
// points than blocks each box holds the points of one place, and the
// corners are the points themselves. Minima and maxima do not depend on the
// order the points come in, so the outline is the same for any thread count.
#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

#include "common/grid_frame.h"
#include "common/real6.h"

namespace hillcast {

inline constexpr int kOutlineBlocks = 128;

// The box of the points of one block; doubles hold every Real6 exactly.
struct OutlineBox {
  double x_low = 0, x_high = 0, z_low = 0, z_high = 0, y_low = 0, y_high = 0;
  bool empty = true;

  void Include(double x, double y, double z) noexcept {
    if (empty) {
      *this = {x, x, z, z, y, y, false};
      return;
    }
    x_low = std::min(x_low, x), x_high = std::max(x_high, x);
    z_low = std::min(z_low, z), z_high = std::max(z_high, z);
    y_low = std::min(y_low, y), y_high = std::max(y_high, y);
  }
  void Include(const OutlineBox& b) noexcept {
    if (b.empty) return;
    Include(b.x_low, b.y_low, b.z_low);
    Include(b.x_high, b.y_high, b.z_high);
  }
};

// Which block a point falls in: the same for a point wherever it is computed.
class OutlinePlaces {
 public:
  OutlinePlaces() = default;
  explicit OutlinePlaces(const GridFrame& g) noexcept
      : x1_(g.x1), z1_(g.z1), x_range_(g.XRange), z_range_(g.ZRange) {}
  int XBlock(Extended x) const noexcept { return Block(x - x1_, x_range_); }
  int ZBlock(Extended z) const noexcept { return Block(z - z1_, z_range_); }

 private:
  static int Block(Extended offset, Extended range) noexcept {
    if (!(range > 0)) return 0;
    const Extended at = offset / range * kOutlineBlocks;
    return std::clamp(static_cast<int>(at), 0, kOutlineBlocks - 1);
  }
  Extended x1_ = 0, z1_ = 0, x_range_ = 0, z_range_ = 0;
};

// The boxes of one run of points along x at one z, from block `first` on.
struct OutlineRun {
  int z_block = 0, first = 0;
  std::vector<OutlineBox> boxes;

  void Clear() noexcept { boxes.clear(); }
  // Points come in increasing x, so their blocks never go back.
  void Include(const OutlinePlaces& places, Extended x, Extended y, Extended z) {
    const int b = places.XBlock(x);
    if (boxes.empty()) first = b, z_block = places.ZBlock(z);
    const std::size_t i = static_cast<std::size_t>(b - first);
    if (i >= boxes.size()) boxes.resize(i + 1);
    boxes[i].Include(static_cast<double>(x), static_cast<double>(y), static_cast<double>(z));
  }
};

class SurfaceOutline {
 public:
  explicit SurfaceOutline(const GridFrame& g)
      : places_(g), boxes_(static_cast<std::size_t>(kOutlineBlocks) * kOutlineBlocks) {}
  const OutlinePlaces& places() const noexcept { return places_; }
  void Include(const OutlineRun& run) noexcept {
    for (std::size_t i = 0; i < run.boxes.size(); ++i) {
      const std::size_t column = static_cast<std::size_t>(run.first) + i;
      boxes_[static_cast<std::size_t>(run.z_block) * kOutlineBlocks + column].Include(run.boxes[i]);
    }
  }
  // A point anywhere on the surface (a sample, or a point between samples).
  void Include(Extended x, Extended y, Extended z) noexcept {
    const std::size_t at = static_cast<std::size_t>(places_.ZBlock(z)) * kOutlineBlocks +
                           static_cast<std::size_t>(places_.XBlock(x));
    boxes_[at].Include(static_cast<double>(x), static_cast<double>(y), static_cast<double>(z));
  }
  const std::vector<OutlineBox>& boxes() const noexcept { return boxes_; }

 private:
  OutlinePlaces places_;
  std::vector<OutlineBox> boxes_;
};

}  // namespace hillcast
