#include "output/povray/fitted_scene.h"

#include <algorithm>
#include <cmath>

#include "output/numbers/real_text.h"
#include "output/povray/line_writer.h"

namespace hillcast {
namespace {

constexpr Extended kPi = 3.14159265358979323846264338327950288L;
constexpr Extended kElevation = 30 * kPi / 180;  // above the horizon
constexpr Extended kAzimuth = 30 * kPi / 180;    // from straight in front, toward +x
constexpr Extended kHalfHeightTan = 0.36L;       // tan of half the vertical view, ~40 degrees
constexpr Extended kAspect = 4.0L / 3.0L;        // the narrowest picture framed whole
constexpr Extended kMargin = 0.96L;              // share of the view the box may fill
constexpr Extended kTallest = 0.75L;             // heights at most this share of the width
// The height scale is written with six significant digits at least.
constexpr Extended kLeastHeightScale = 1e-12L;
int HeightScaleDecimals(Extended scale) {
  return 6 + std::max(0, static_cast<int>(-std::floor(std::log10(scale))));
}

Vec Add(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec Scale(Vec a, Extended s) { return {a.x * s, a.y * s, a.z * s}; }
Extended Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec Normalised(Vec a) { return Scale(a, 1 / std::sqrt(Dot(a, a))); }

// The distance from the middle of the box at which every corner lies inside
// the view: for a corner at q from the middle, right, up and forward
// components qr, qu, qf, the corner is seen at depth D + qf and must stay
// within the tangents of the view there.
Extended FitDistance(const SurfaceBox& b, Vec middle, Vec right, Vec up, Vec forward,
                     Extended size) {
  Extended distance = size * 0.1L;  // never inside the box's middle
  for (int i = 0; i < 8; ++i) {
    const Vec corner{i & 1 ? b.x2 : b.x1, i & 2 ? b.high : b.low, i & 4 ? b.z2 : b.z1};
    const Vec q = Add(corner, Scale(middle, -1));
    const Extended qf = Dot(q, forward);
    distance =
        std::max(distance, std::fabs(Dot(q, right)) / (kHalfHeightTan * kAspect * kMargin) - qf);
    distance = std::max(distance, std::fabs(Dot(q, up)) / (kHalfHeightTan * kMargin) - qf);
    distance = std::max(distance, size * 0.05L - qf);  // the near corners stay in front
  }
  return distance;
}

}  // namespace

int SceneDecimals(const SurfaceBox& b, int decimals) {
  const Extended size = std::max({b.x2 - b.x1, b.z2 - b.z1, b.high - b.low});
  if (!(size > 0)) return decimals;
  const int needed = static_cast<int>(std::ceil(3 - std::log10(size)));
  return std::clamp(needed, decimals, kMaxDecimals);
}

FittedView FitView(const SurfaceBox& unscaled, int decimals) {
  FittedView v;
  const Extended wider = std::max(unscaled.x2 - unscaled.x1, unscaled.z2 - unscaled.z1);
  const Extended height = unscaled.high - unscaled.low;
  if (wider > 0 && height > wider * kTallest) {
    v.height_scale = std::max(wider * kTallest / height, kLeastHeightScale);
  }
  SurfaceBox b = unscaled;
  b.low *= v.height_scale;
  b.high *= v.height_scale;
  const Vec middle{(b.x1 + b.x2) / 2, (b.low + b.high) / 2, (b.z1 + b.z2) / 2};
  Extended size = std::max({b.x2 - b.x1, b.z2 - b.z1, b.high - b.low});
  if (!(size > 0)) size = 1;  // a single point: any scale shows it
  // From the camera toward the middle: down at the elevation, into +z.
  const Vec toward_camera{std::sin(kAzimuth) * std::cos(kElevation), std::sin(kElevation),
                          -std::cos(kAzimuth) * std::cos(kElevation)};
  const Vec forward = Scale(toward_camera, -1);
  const Vec right = Normalised(Cross({0, 1, 0}, forward));
  const Vec up = Cross(forward, right);
  const Extended distance = FitDistance(b, middle, right, up, forward, size);
  v.look_at = middle;
  v.camera = Add(middle, Scale(toward_camera, distance));
  v.lens = 0.5L / kHalfHeightTan;
  // Key light: high above and to the left of the camera; fill light: on the
  // right front, lower, for the sides and shadows the key does not reach.
  v.key_light = Add(v.camera, Add(Scale(up, distance * 1.2L), Scale(right, -distance * 0.6L)));
  v.fill_light =
      Add(middle, Scale(Add(Scale(right, 0.8L), Add(Scale(forward, -1.0L), Scale(up, -0.6L))),
                        distance * 1.5L));
  // A span that the written decimals could not show well counts as flat: the
  // whole surface then takes the middle of the colour map.
  const Extended span = unscaled.high - unscaled.low;
  const bool flat = !(span * std::pow(10.0L, static_cast<Extended>(decimals)) >= 100);
  v.colour_span = flat ? 1 : span;
  v.colour_low = flat ? unscaled.low - 0.5L : unscaled.low;
  return v;
}

namespace {

// head, "<x, y, z>", tail as one line.
void VectorLine(OutputChannel& out, std::string_view head, Vec p, std::string_view tail, int d) {
  out.WriteString(head);
  out.WriteString("<");
  out.WriteReal(p.x, 2, d);
  out.WriteString(", ");
  out.WriteReal(p.y, 2, d);
  out.WriteString(", ");
  out.WriteReal(p.z, 2, d);
  out.WriteString(">");
  WriteCheckedLine(out, {tail});
}

void RealLine(OutputChannel& out, std::string_view head, Extended v, std::string_view tail, int d) {
  out.WriteString(head);
  out.WriteReal(v, 2, d);
  WriteCheckedLine(out, {tail});
}

}  // namespace

bool FittedScene::Write(OutputChannel& out, const SceneFacts& facts, const HeightRange& heights,
                        const SurfaceHeight&) {
  const GridFrame& g = facts.frame;
  SurfaceBox box{g.x1, g.x2, g.z1, g.z2, 0, 0};
  if (!heights.empty) box = {g.x1, g.x2, g.z1, g.z2, heights.lowest, heights.highest};
  const int d = SceneDecimals(box, facts.decimals);
  const FittedView v = FitView(box, d);
  WriteFileHead(out, facts.formula);
  WriteCheckedLine(out);
  WriteCheckedLine(out, {"#version 3.7;"});
  WriteCheckedLine(out, {"global_settings { assumed_gamma 1.0 }"});
  WriteCheckedLine(out);
  WriteCheckedLine(out, {"#include \"", facts.mesh_file, "\""});
  WriteCheckedLine(out);
  WriteCheckedLine(out, {"camera"});
  WriteCheckedLine(out, {"\t{"});
  VectorLine(out, "\tlocation ", v.camera, "", d);
  RealLine(out, "\tdirection z * ", v.lens, "", d);
  WriteCheckedLine(out, {"\tup y"});
  WriteCheckedLine(out, {"\tright x * image_width / image_height"});
  VectorLine(out, "\tlook_at ", v.look_at, "", d);
  WriteCheckedLine(out, {"\t}"});
  WriteCheckedLine(out);
  WriteCheckedLine(out, {"light_source"});
  WriteCheckedLine(out, {"\t{"});
  VectorLine(out, "\t", v.key_light, "", d);
  WriteCheckedLine(out, {"\tcolor rgb <1, 0.97, 0.92>"});
  WriteCheckedLine(out, {"\t}"});
  WriteCheckedLine(out);
  WriteCheckedLine(out, {"light_source"});
  WriteCheckedLine(out, {"\t{"});
  VectorLine(out, "\t", v.fill_light, "", d);
  WriteCheckedLine(out, {"\tcolor rgb <0.5, 0.53, 0.6>"});
  WriteCheckedLine(out, {"\tshadowless"});
  WriteCheckedLine(out, {"\t}"});
  WriteCheckedLine(out);
  WriteCheckedLine(out, {"background { color srgb <0.93, 0.94, 0.96> }"});
  WriteCheckedLine(out);
  WriteCheckedLine(out, {"object"});
  WriteCheckedLine(out, {"{"});
  WriteCheckedLine(out, {"\t", facts.scene_name});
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
  RealLine(out, "\t\t\tscale <1, ", v.colour_span * 1.002L, ", 1>", d);
  RealLine(out, "\t\t\ttranslate <0, ", v.colour_low - v.colour_span * 0.001L, ", 0>", d);
  WriteCheckedLine(out, {"\t\t}"});
  WriteCheckedLine(out, {"\t\tfinish { ambient 0.15 diffuse 0.85 specular 0.15 roughness 0.04 }"});
  WriteCheckedLine(out, {"\t}"});
  // The texture above follows the heights as sampled; the scale comes after.
  RealLine(out, "\tscale <1, ", v.height_scale, ", 1>", HeightScaleDecimals(v.height_scale));
  WriteCheckedLine(out, {"}"});
  return true;
}

}  // namespace hillcast
