// The scene the form writes: 32 lines, a camera at height 2 in front of the
// grid looking at the surface over its centre, a white point light, the
// surface in white.
#pragma once
#include "output/povray/scene_writer.h"

namespace hillcast {

class StandardScene final : public SceneWriter {
 public:
  // The look-at height is the formula's first evaluation of the run, at the
  // centre rounded to Real6; returns false when it has no value there (or the
  // centre has no Real6 form), with the file written up to that height on
  // line 10.
  bool Write(OutputChannel& out, const SceneFacts& facts, const HeightRange& heights,
             const SurfaceHeight& height) override;
};

}  // namespace hillcast
