// The scene file (NAME.pov) behind a small interface: a ready-to-render scene
// that includes the mesh file and adds a camera, lights and the surface
// object. Each scene alone knows its lines.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "common/grid_frame.h"
#include "common/surface_outline.h"
#include "output/files/output_channel.h"

namespace hillcast {

// How the fitted scene scales the heights: by the rule of FitHeightScale
// (auto), not at all (true), or by a given factor.
struct HeightScaleChoice {
  enum Kind { kAuto, kTrue, kFactor } kind = kAuto;
  Extended factor = 1;  // kFactor's, positive
};

// What every scene may use: the fields as read and the grid's frame.
struct SceneFacts {
  std::string_view formula;     // as typed
  std::string_view scene_name;  // as cut by the form
  std::string_view mesh_file;   // the file the scene includes, NAME.inc
  const GridFrame& frame;
  int decimals = 2;
  // For a scene written after the mesh: the boxes of the points written.
  const SurfaceOutline* outline = nullptr;
  HeightScaleChoice height_scale = {};
  // The mesh file holds a POV-Ray mesh2, which POV-Ray intersects in the
  // mesh's own coordinates (a union's triangles are moved into the scene's).
  bool mesh_in_own_units = false;
  // The decimals of the mesh file's points, or -1 where it holds them in
  // full (a height field's scale and place): what a scene framed on them
  // rounds the outline to.
  int point_decimals = 2;
};

// The surface height over a point: given stored x and z, writes y and returns
// true, or returns false where the formula has no value.
using SurfaceHeight = std::function<bool(Extended x, Extended z, Extended* y)>;

class SceneWriter {
 public:
  virtual ~SceneWriter() = default;

  // Whether the scene is framed on the sampled heights. Such a scene is
  // written after the mesh file, once the sweep has found them; any other
  // scene is written first.
  virtual bool NeedsHeights() const noexcept { return false; }

  // Writes the whole scene to the open channel, checking after every line.
  // `heights` is empty unless NeedsHeights(). Returns false, with the file
  // written up to that point, when the formula has no value at a point the
  // scene needs.
  virtual bool Write(OutputChannel& out, const SceneFacts& facts, const HeightRange& heights,
                     const SurfaceHeight& height) = 0;

  // What the run's summary line adds about the scene once it is written
  // ("heights x 250"), or "".
  virtual std::string SummaryNote() const { return {}; }

  // A word for the user about a picture POV-Ray will not draw as the scene
  // means it, once the scene is written, or "".
  virtual std::string Warning() const { return {}; }
};

}  // namespace hillcast
