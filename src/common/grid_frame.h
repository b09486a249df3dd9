// The ranges of a run in order and the quantities derived from them: what
// the sweep and the scene writers share about the grid.
#pragma once
#include "common/real6.h"

namespace hillcast {

struct GridFrame {
  Extended x1 = 0, z1 = 0, x2 = 0, z2 = 0;  // Real6 values, x1 <= x2, z1 <= z2
  int Xsteps = 0, Zsteps = 0;               // the typed cell counts, at least 1
  // Stored Real6 values: x2 - x1, XRange / Xsteps, XStep / 2, and the same along z.
  Extended XRange = 0, ZRange = 0;
  Extended XStep = 0, ZStep = 0;
  Extended XHalfStep = 0, ZHalfStep = 0;
};

// The lowest and highest heights among the samples written, known once the
// sweep is over; empty when no sample was written.
struct HeightRange {
  Extended lowest = 0, highest = 0;
  bool empty = true;

  void Include(Extended y) noexcept {
    if (empty || y < lowest) lowest = y;
    if (empty || y > highest) highest = y;
    empty = false;
  }
  void Include(const HeightRange& other) noexcept {
    if (other.empty) return;
    Include(other.lowest);
    Include(other.highest);
  }
};

}  // namespace hillcast
