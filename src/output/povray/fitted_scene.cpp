#include "output/povray/fitted_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "common/number_text.h"
#include "output/numbers/real_text.h"
#include "output/povray/line_writer.h"

namespace hillcast {
namespace {

constexpr Extended kPi = 3.14159265358979323846264338327950288L;
constexpr Extended kElevation = 30 * kPi / 180;  // above the horizon
constexpr Extended kAzimuth = 30 * kPi / 180;    // from straight in front, toward +x
constexpr Extended kHalfHeightTan = 0.36L;       // the camera's distance: ~40 degrees high
constexpr Extended kAspect = 4.0L / 3.0L;        // ... for a 4:3 picture
// A view of a single point (nothing to frame): 40 degrees high at 4:3.
constexpr Extended kPointViewWidth = 2 * kHalfHeightTan * kAspect;
constexpr Extended kPointViewHeight = 2 * kHalfHeightTan;
constexpr int kCentringRounds = 4;  // turns of the view onto the silhouette's middle
// The frame's numbers: the surface is 1 across there.
constexpr int kFrameDecimals = 8;

Vec Add(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec Scale(Vec a, Extended s) { return {a.x * s, a.y * s, a.z * s}; }
Extended Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec Normalised(Vec a) { return Scale(a, 1 / std::sqrt(Dot(a, a))); }

// The camera's axes as POV-Ray's look_at sets them (sky y): right from the
// sky and the direction, up from the direction and right.
struct Axes {
  Vec forward, right, up;
};
Axes AxesOf(Vec forward) {
  const Vec f = Normalised(forward);
  const Vec r = Normalised(Cross({0, 1, 0}, f));
  return {f, r, Cross(f, r)};
}

// The silhouette's extent at distance 1 from the camera, across and up.
struct Extent {
  Extended left = 0, right = 0, low = 0, high = 0;
};
Extent ExtentOf(const std::vector<Vec>& points, Vec camera, const Axes& a) {
  Extent e{1, -1, 1, -1};
  for (const Vec& p : points) {
    const Vec q = Add(p, Scale(camera, -1));
    const Extended depth = Dot(q, a.forward);
    const Extended across = Dot(q, a.right) / depth, up = Dot(q, a.up) / depth;
    e.left = std::min(e.left, across), e.right = std::max(e.right, across);
    e.low = std::min(e.low, up), e.high = std::max(e.high, up);
  }
  return e;
}

// The distance from the origin at which every point lies inside a 4:3 view
// about 40 degrees high, and well in front of the camera.
Extended FitDistance(const std::vector<Vec>& points, const Axes& a) {
  Extended distance = 0.1L;  // never inside the surface's middle
  for (const Vec& q : points) {
    const Extended qf = Dot(q, a.forward);
    distance = std::max(distance, std::fabs(Dot(q, a.right)) / (kHalfHeightTan * kAspect) - qf);
    distance = std::max(distance, std::fabs(Dot(q, a.up)) / kHalfHeightTan - qf);
    distance = std::max(distance, 0.05L - qf);  // the near points stay in front
  }
  return distance;
}

Extended RoundToDigits(Extended v, int digits) {
  const Extended unit = std::pow(10.0L, std::floor(std::log10(v)) - (digits - 1));
  return std::round(v / unit) * unit;
}

std::string Trimmed(std::string t) {
  const std::size_t e = t.find('e');
  std::string tail = e == std::string::npos ? "" : t.substr(e);
  if (e != std::string::npos) t.resize(e);
  if (t.find('.') != std::string::npos) {
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
  }
  return t + tail;
}

// The value the mesh file holds for v, written with d decimals (-1: in full).
Extended Written(double v, int d) {
  if (d < 0) return static_cast<Extended>(v);
  char text[kRealTextCapacity];
  const std::optional<Extended> read =
      ParseReal(std::string_view(text, FormatReal(static_cast<Extended>(v), d, text)));
  return read ? *read : static_cast<Extended>(v);
}

}  // namespace

Extended FitHeightScale(Extended height_range, Extended side) {
  if (!(height_range > 0) || !(side > 0)) return 1;
  if (height_range < side / 8) return RoundToDigits(side / 4 / height_range, 3);
  if (height_range > side * 2) return RoundToDigits(side / height_range, 3);
  return 1;
}

std::string ScaleText(Extended factor) { return Trimmed(SignificantText(factor, 6)); }

FittedView FitView(std::span<const OutlineBox> boxes, HeightScaleChoice choice,
                   bool mesh_in_own_units) {
  FittedView v;
  OutlineBox all;
  for (const OutlineBox& b : boxes) all.Include(b);
  const Extended side = std::max(all.x_high - all.x_low, all.z_high - all.z_low);
  const Extended range = static_cast<Extended>(all.y_high) - all.y_low;
  v.height_scale = choice.kind == HeightScaleChoice::kFactor ? choice.factor
                   : choice.kind == HeightScaleChoice::kTrue ? 1
                                                             : FitHeightScale(range, side);
  if (choice.kind == HeightScaleChoice::kAuto && mesh_in_own_units) {
    v.height_scale = std::clamp(v.height_scale, kLeastOwnUnitsScale, kMostOwnUnitsScale);
  }
  const Extended s = v.height_scale;
  v.centre = {(static_cast<Extended>(all.x_low) + all.x_high) / 2,
              (static_cast<Extended>(all.y_low) + all.y_high) / 2 * s,
              (static_cast<Extended>(all.z_low) + all.z_high) / 2};
  const Extended size = std::max(side, range * s);
  v.unit = size > 0 && std::isfinite(1 / size) ? 1 / size : 1;
  std::vector<Vec> points;
  for (const OutlineBox& b : boxes) {
    if (b.empty) continue;
    for (int i = 0; i < 8; ++i) {
      const Vec p{i & 1 ? b.x_high : b.x_low, (i & 2 ? b.y_high : b.y_low) * s,
                  i & 4 ? b.z_high : b.z_low};
      points.push_back(Scale(Add(p, Scale(v.centre, -1)), v.unit));
    }
  }
  if (points.empty()) points.push_back({});
  // From the camera toward the middle: down at the elevation, into +z.
  const Vec toward_camera{std::sin(kAzimuth) * std::cos(kElevation), std::sin(kElevation),
                          -std::cos(kAzimuth) * std::cos(kElevation)};
  Axes axes = AxesOf(Scale(toward_camera, -1));
  const Extended distance = FitDistance(points, axes);
  v.camera = Scale(toward_camera, distance);
  // Turned onto the middle of the silhouette: the view then needs to grow
  // the least to take it all in.
  Extent e = ExtentOf(points, v.camera, axes);
  for (int round = 0; round < kCentringRounds; ++round) {
    const Vec turned = Add(axes.forward, Add(Scale(axes.right, (e.left + e.right) / 2),
                                             Scale(axes.up, (e.low + e.high) / 2)));
    axes = AxesOf(turned);
    e = ExtentOf(points, v.camera, axes);
  }
  v.look_at = Add(v.camera, axes.forward);
  v.view_width = 2 * std::max(-e.left, e.right) / kFill;
  v.view_height = 2 * std::max(-e.low, e.high) / kFill;
  if (!(std::max(v.view_width, v.view_height) > 1e-6L)) {
    v.view_width = kPointViewWidth;
    v.view_height = kPointViewHeight;
  }
  // Key light: high above and to the left of the camera; fill light: on the
  // right front, lower, for the sides and shadows the key does not reach.
  v.key_light =
      Add(v.camera, Add(Scale(axes.up, distance * 1.2L), Scale(axes.right, -distance * 0.6L)));
  v.fill_light =
      Scale(Add(Scale(axes.right, 0.8L), Add(Scale(axes.forward, -1.0L), Scale(axes.up, -0.6L))),
            distance * 1.5L);
  // The colour map spans the heights written; a flat surface takes its middle.
  const Extended low = (all.y_low * s - v.centre.y) * v.unit;
  v.colour_span = range > 0 ? range * s * v.unit : 1;
  v.colour_low = range > 0 ? low : low - 0.5L;
  return v;
}

bool ProjectInPicture(const FittedView& v, Vec p, Extended aspect, Extended* x, Extended* y) {
  const Axes a = AxesOf(Add(v.look_at, Scale(v.camera, -1)));
  const Extended up = std::max(v.view_width / aspect, v.view_height);
  const Extended right = std::max(v.view_width, v.view_height * aspect);
  const Vec q = Add(p, Scale(v.camera, -1));
  const Extended depth = Dot(q, a.forward);
  if (!(depth > 0)) return false;
  *x = Dot(q, a.right) / depth / right;
  *y = Dot(q, a.up) / depth / up;
  return true;
}

std::string OwnUnitsWarning(const FittedView& v, std::span<const OutlineBox> boxes) {
  OutlineBox all;
  for (const OutlineBox& b : boxes) all.Include(b);
  // A grid without cells along x or z has no triangle to miss.
  if (all.empty || !(all.x_high > all.x_low) || !(all.z_high > all.z_low)) return {};
  constexpr const char* kWay = ": its picture will be cut or empty; --format union draws it";
  const Extended s = v.height_scale;
  if (s < kLeastOwnUnitsScale / 10 || s > kMostOwnUnitsScale * 10) {
    return "POV-Ray draws no mesh2 whose heights are scaled by less than 1e-9 or more than 1e9, "
           "and these are scaled by " +
           ScaleText(s) + kWay;
  }
  // The camera in the mesh's own units: the frame's scaling and moves undone.
  const Vec camera{v.camera.x / v.unit + v.centre.x, (v.camera.y / v.unit + v.centre.y) / s,
                   v.camera.z / v.unit + v.centre.z};
  Extended nearest = -1, farthest = 0;
  for (const OutlineBox& b : boxes) {
    if (b.empty) continue;
    for (int i = 0; i < 8; ++i) {
      const Vec p{i & 1 ? b.x_high : b.x_low, i & 2 ? b.y_high : b.y_low,
                  i & 4 ? b.z_high : b.z_low};
      const Vec d = Add(p, Scale(camera, -1));
      const Extended distance = std::sqrt(Dot(d, d));
      if (nearest < 0 || distance < nearest) nearest = distance;
      farthest = std::max(farthest, distance);
    }
  }
  const auto text = [](Extended x) { return Trimmed(SignificantText(x, 2)); };
  constexpr Extended kMargin = 2;  // the outline's corners are not every hit
  if (farthest > kFarthestOwnUnitsHit / kMargin) {
    return "POV-Ray draws no part of a mesh2 farther than 1e7 of the mesh's own units from the "
           "camera, and this surface lies up to " +
           text(farthest) + " away" + kWay;
  }
  if (nearest < kNearestOwnUnitsHit * kMargin) {
    return "POV-Ray draws no part of a mesh2 nearer than 0.000001 of the mesh's own units to the "
           "camera, and this surface lies as near as " +
           text(nearest) + kWay;
  }
  return {};
}

namespace {

// head, "<x, y, z>", tail as one line, in the frame's decimals.
void VectorLine(OutputChannel& out, std::string_view head, Vec p, std::string_view tail) {
  out.WriteString(head);
  out.WriteString("<");
  out.WriteReal(p.x, 2, kFrameDecimals);
  out.WriteString(", ");
  out.WriteReal(p.y, 2, kFrameDecimals);
  out.WriteString(", ");
  out.WriteReal(p.z, 2, kFrameDecimals);
  out.WriteString(">");
  WriteCheckedLine(out, {tail});
}

// The surface's own numbers: as many digits as place it within its size.
constexpr int kPlaceDigits = 16;

}  // namespace

bool FittedScene::Write(OutputChannel& out, const SceneFacts& facts, const HeightRange&,
                        const SurfaceHeight&) {
  std::vector<OutlineBox> boxes;
  if (facts.outline) {
    const int d = facts.point_decimals;
    for (const OutlineBox& b : facts.outline->boxes()) {
      if (b.empty) continue;
      OutlineBox w;
      w.Include(static_cast<double>(Written(b.x_low, d)), static_cast<double>(Written(b.y_low, d)),
                static_cast<double>(Written(b.z_low, d)));
      w.Include(static_cast<double>(Written(b.x_high, d)),
                static_cast<double>(Written(b.y_high, d)),
                static_cast<double>(Written(b.z_high, d)));
      boxes.push_back(w);
    }
  }
  const FittedView v = FitView(boxes, facts.height_scale, facts.mesh_in_own_units);
  const std::string factor = ScaleText(v.height_scale);
  note_ = "heights x " + factor;
  warning_ = facts.mesh_in_own_units ? OwnUnitsWarning(v, boxes) : std::string();
  WriteFileHead(out, facts.formula);
  WriteCheckedLine(out, {"// ", note_});
  WriteCheckedLine(out);
  WriteCheckedLine(out, {"#version 3.7;"});
  WriteCheckedLine(out, {"global_settings { assumed_gamma 1.0 }"});
  WriteCheckedLine(out);
  WriteCheckedLine(out, {"#include \"", facts.mesh_file, "\""});
  WriteCheckedLine(out);
  // The numbers below are those of the frame in which the surface is
  // centred and 1 across; the zoom follows the picture's aspect.
  WriteCheckedLine(out, {"camera"});
  WriteCheckedLine(out, {"\t{"});
  VectorLine(out, "\tlocation ", v.camera, "");
  WriteCheckedLine(out, {"\tdirection z"});
  out.WriteString("\tup y * max(");
  out.WriteReal(v.view_width, 2, kFrameDecimals);
  out.WriteString(" * image_height / image_width, ");
  out.WriteReal(v.view_height, 2, kFrameDecimals);
  WriteCheckedLine(out, {")"});
  out.WriteString("\tright x * max(");
  out.WriteReal(v.view_width, 2, kFrameDecimals);
  out.WriteString(", ");
  out.WriteReal(v.view_height, 2, kFrameDecimals);
  WriteCheckedLine(out, {" * image_width / image_height)"});
  VectorLine(out, "\tlook_at ", v.look_at, "");
  WriteCheckedLine(out, {"\t}"});
  WriteCheckedLine(out);
  WriteCheckedLine(out, {"light_source"});
  WriteCheckedLine(out, {"\t{"});
  VectorLine(out, "\t", v.key_light, "");
  WriteCheckedLine(out, {"\tcolor rgb <1, 0.97, 0.92>"});
  WriteCheckedLine(out, {"\t}"});
  WriteCheckedLine(out);
  WriteCheckedLine(out, {"light_source"});
  WriteCheckedLine(out, {"\t{"});
  VectorLine(out, "\t", v.fill_light, "");
  WriteCheckedLine(out, {"\tcolor rgb <0.5, 0.53, 0.6>"});
  WriteCheckedLine(out, {"\tshadowless"});
  WriteCheckedLine(out, {"\t}"});
  WriteCheckedLine(out);
  WriteCheckedLine(out, {"background { color srgb <0.93, 0.94, 0.96> }"});
  WriteCheckedLine(out);
  WriteCheckedLine(out, {"object"});
  WriteCheckedLine(out, {"{"});
  WriteCheckedLine(out, {"\t", facts.scene_name});
  // Into the frame: heights scaled, the middle to the origin, 1 across.
  WriteCheckedLine(out, {"\tscale <1, ", SignificantText(v.height_scale, 10), ", 1>"});
  WriteCheckedLine(out, {"\ttranslate <", SignificantText(-v.centre.x, kPlaceDigits), ", ",
                         SignificantText(-v.centre.y, kPlaceDigits), ", ",
                         SignificantText(-v.centre.z, kPlaceDigits), ">"});
  WriteCheckedLine(out, {"\tscale ", SignificantText(v.unit, 10)});
  WriteCheckedLine(out, {"\ttexture"});
  WriteCheckedLine(out, {"\t{"});
  WriteCheckedLine(out, {"\t\tpigment"});
  WriteCheckedLine(out, {"\t\t{"});
  WriteCheckedLine(out, {"\t\t\tgradient y"});
  WriteCheckedLine(out, {"\t\t\tcolor_map"});
  WriteCheckedLine(out, {"\t\t\t{"});
  WriteCheckedLine(out, {"\t\t\t\t[0.00 color srgb <0.16, 0.27, 0.60>]"});
  WriteCheckedLine(out, {"\t\t\t\t[0.30 color srgb <0.13, 0.56, 0.62>]"});
  WriteCheckedLine(out, {"\t\t\t\t[0.60 color srgb <0.47, 0.74, 0.36>]"});
  WriteCheckedLine(out, {"\t\t\t\t[0.85 color srgb <0.90, 0.78, 0.36>]"});
  WriteCheckedLine(out, {"\t\t\t\t[1.00 color srgb <0.97, 0.90, 0.72>]"});
  WriteCheckedLine(out, {"\t\t\t}"});
  // gradient y repeats every unit: the map spans a hair more than the
  // heights, so that the highest point does not wrap round to the lowest.
  WriteCheckedLine(out, {"\t\t\tscale <1, ", SignificantText(v.colour_span * 1.002L, 10), ", 1>"});
  WriteCheckedLine(out, {"\t\t\ttranslate <0, ",
                         SignificantText(v.colour_low - v.colour_span * 0.001L, 10), ", 0>"});
  WriteCheckedLine(out, {"\t\t}"});
  WriteCheckedLine(out, {"\t\tfinish { ambient 0.15 diffuse 0.85 specular 0.15 roughness 0.04 }"});
  WriteCheckedLine(out, {"\t}"});
  WriteCheckedLine(out, {"}"});
  return true;
}

}  // namespace hillcast
