// The scene file: a ready-to-render scene that includes the mesh file and
// adds a camera, a white point light and the surface object.
#pragma once
#include <functional>
#include <string_view>

#include "common/real6.h"
#include "output/output_channel.h"

namespace hillcast {

struct SceneInputs {
  std::string_view formula;     // as typed
  std::string_view scene_name;  // as cut by the form
  Extended x1 = 0, z1 = 0, x2 = 0, z2 = 0;  // ordered
  Extended XRange = 0, ZRange = 0, ZStep = 0;
  int decimals = 2;
};

// The surface height over the centre: given the stored centre x and z,
// writes y and returns true, or returns false where the formula has no value.
using CentreHeight = std::function<bool(Extended x, Extended z, Extended* y)>;

// Writes the 32 lines to the open channel, checking after every line.
// Returns false, with the file written up to the height of line 10, when the
// formula has no value over the centre (or the centre has no Real6 form).
bool WriteSceneLines(OutputChannel& out, const SceneInputs& in, const CentreHeight& height);

}  // namespace hillcast
