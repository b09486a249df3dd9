// --scene fit: a scene framed on the surface itself, for a picture that shows
// the surface whatever its ranges and heights.
//
// The camera looks from the front (low z), a little from the high-x side, 30
// degrees above the horizon. It is aimed and zoomed on the silhouette: the
// corners of the outline's boxes (every point written lies in one, see
// surface_outline.h), taken at the values the mesh file writes, are projected
// and the view is turned onto the middle of what they cover, then made just
// large enough that they fill kFill of the picture's width or height,
// whichever binds. The zoom is left to POV-Ray's image_width and
// image_height, so one NAME.pov frames any picture size alike.
//
// Heights are scaled honestly (FitHeightScale): a surface much flatter than
// wide is stretched, a tower squeezed, anything between shown true to scale;
// the factor is written in the scene as a comment. The surface is coloured by
// height over the range of the heights written, from blue at the lowest to
// sand at the highest. All the scene's own numbers live in a frame where the
// surface's box is centred on the origin and 1 across (the object is moved
// and scaled there), so that a surface of any size and place, a line or a
// single point among them, gives a camera and lights POV-Ray accepts. The
// scene declares #version 3.7 and assumed_gamma 1.0 first, so POV-Ray renders
// it without a warning.
#pragma once
#include <span>
#include <string>

#include "common/real6.h"
#include "common/surface_outline.h"
#include "output/povray/scene_writer.h"

namespace hillcast {

// Written after the mesh file, on the outline the sweep gathered.
class FittedScene final : public SceneWriter {
 public:
  bool NeedsHeights() const noexcept override { return true; }
  bool Write(OutputChannel& out, const SceneFacts& facts, const HeightRange& heights,
             const SurfaceHeight& height) override;
  std::string SummaryNote() const override { return note_; }
  std::string Warning() const override { return warning_; }

 private:
  std::string note_;
  std::string warning_;
};

// The share of the picture's binding side the silhouette fills.
inline constexpr Extended kFill = 0.94L;

// The rule of --height-scale auto, on the range of the heights and the larger
// of the surface's two sides: below 1/8 of the side the heights are
// stretched to 1/4 of it, above 2 sides squeezed to 1 side, otherwise left
// as they are (1). The factor keeps 3 significant digits, so that the text
// the summary gives is the factor applied.
Extended FitHeightScale(Extended height_range, Extended side);

// The factor as the summary line and the scene's comment give it: at most 6
// significant digits, no trailing zeros ("250", "0.405", "1e-06" as
// "0.000001", "2.5e+29" as "2.5e29").
std::string ScaleText(Extended factor);

struct Vec {
  Extended x = 0, y = 0, z = 0;
};

// Camera, lights and colours in the scene's frame, where the surface is
// moved by -centre (after its heights are scaled) and scaled by `unit`.
struct FittedView {
  Vec camera, look_at, key_light, fill_light;
  // The view's width and height at distance 1 when it is bound by the
  // silhouette's width (view_width) or height (view_height): POV-Ray's up
  // is the larger of view_width / aspect and view_height, its right the
  // larger of view_width and view_height x aspect.
  Extended view_width = 0, view_height = 0;
  Extended height_scale = 1;  // applied to the surface's y first
  Vec centre;                 // then moved to the origin
  Extended unit = 1;          // then scaled to the frame
  Extended colour_low = 0;    // the frame's heights at the ends of the colour map
  Extended colour_span = 1;   // never 0: a flat surface takes the middle of the map
};

// POV-Ray intersects a mesh2 in the mesh's own coordinates, and there it
// takes no hit nearer to the camera than 1e-6 or farther than 1e7, nor one
// whose ray runs within 1e-10 (in cosine) of a triangle's plane (its mesh's
// DEPTH_TOLERANCE, MAX_DISTANCE and EPSILON). A mesh2 far smaller or larger
// than that, or stretched in height by a factor far from 1, is drawn cut or
// not at all, though POV-Ray says nothing. With a mesh2 the automatic height
// factor stays within these bounds, which leave the plane test a hundredfold
// margin (a surface 1e-12 high over sides of 1 is stretched 1e8 times, not
// 2.5e11, and is drawn flatter than a quarter of its side).
inline constexpr Extended kLeastOwnUnitsScale = 1e-8L;
inline constexpr Extended kMostOwnUnitsScale = 1e8L;
inline constexpr Extended kNearestOwnUnitsHit = 1e-6L, kFarthestOwnUnitsHit = 1e7L;

// The view of the boxes (bounds as written; empty boxes are skipped; no box
// at all frames a point at the origin). mesh_in_own_units: the surface is a
// mesh2 (the automatic height factor is kept within the bounds above).
FittedView FitView(std::span<const OutlineBox> boxes, HeightScaleChoice choice,
                   bool mesh_in_own_units = false);

// For a mesh2 framed by this view: "" when POV-Ray draws every box, else the
// note that says why the picture will be cut or empty and what draws it
// (the nearest and farthest corner of the boxes in the mesh's own units,
// against a margin of 2 on the bounds above; the height factor against
// 1e-9 and 1e9).
std::string OwnUnitsWarning(const FittedView& v, std::span<const OutlineBox> boxes);

// Where a point of the frame shows in the picture for this view: x across and
// y up, -0.5 to 0.5 at the picture's edges, for a picture of this aspect
// (width / height). False when the point is behind the camera.
bool ProjectInPicture(const FittedView& v, Vec frame_point, Extended aspect, Extended* x,
                      Extended* y);

}  // namespace hillcast
