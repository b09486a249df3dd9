#pragma once
#include "common/real6.h"

namespace hillcast {

// Three Real6 values x, y, z (each held in its exact extended form): a sample
// point of the surface or a normal.
struct Vector3 {
  Extended x = 0.0L;
  Extended y = 0.0L;
  Extended z = 0.0L;
};

}  // namespace hillcast
