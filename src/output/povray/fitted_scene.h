// --scene fit: a scene framed on the surface's bounding box, for a picture
// that shows the surface whatever its ranges and heights. The camera looks
// at the middle of the box from above and in front of its low-z side, a
// little from the high-x side, at an elevation of 30 degrees, as close as
// keeps the whole box in view with a margin for any picture at least as wide
// as 4:3. Heights that span more than 3/4 of the wider of the two ranges are
// scaled down to that span (a steep surface would otherwise be a thin tower); gentler
// surfaces are shown true to scale. A key light over the camera's left shoulder casts the shadows and a
// dim fill from the right front keeps every side from flat ambient. The
// surface is coloured by height, from blue at its lowest to sand at its
// highest, on a light background. The scene declares #version 3.7 and
// assumed_gamma 1.0 first, so POV-Ray renders it without a warning.
#pragma once
#include "common/real6.h"
#include "output/povray/scene_writer.h"

namespace hillcast {

struct SurfaceBox {
  Extended x1 = 0, x2 = 0;  // ordered ranges
  Extended z1 = 0, z2 = 0;
  Extended low = 0, high = 0;  // the lowest and highest sampled heights
};

// Written after the mesh file, on the heights the sweep found (a grid
// without samples is framed on height 0). Needs no height of its own, so it
// always returns true.
class FittedScene final : public SceneWriter {
 public:
  bool NeedsHeights() const noexcept override { return true; }
  bool Write(OutputChannel& out, const SceneFacts& facts, const HeightRange& heights,
             const SurfaceHeight& height) override;
};

// The camera and lights of the fitted scene, computed in extended precision.
struct Vec {
  Extended x = 0, y = 0, z = 0;
};
struct FittedView {
  Vec camera, look_at, key_light, fill_light;
  Extended lens = 1;          // direction length for an up vector of length 1
  Extended height_scale = 1;  // applied to the surface's y, at most 1
  Extended colour_low = 0;    // the heights at the two ends of the colour map
  Extended colour_span = 1;   // never 0: a flat surface gets a span of 1
};
FittedView FitView(const SurfaceBox& box, int decimals);

// The decimals of the scene's numbers: the run's, or more where the box is
// so small that they would not place the camera within a thousandth of it.
int SceneDecimals(const SurfaceBox& box, int decimals);

}  // namespace hillcast
