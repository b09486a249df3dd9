// A cell cut along the edge of the surface's defined region. A sample is
// defined where the formula has a value there (and, with a clip range, the
// value lies within it). A cell whose five samples are not all defined is
// cut instead of dropped: each of its four triangles fanned around the centre
// keeps its defined part, bounded by rim points found by bisection on the
// segments from a defined sample to an undefined one.
//
// The module knows nothing of files or bands: it takes a formula, a domain
// and the five samples of a cell and gives points, normals and triangles, so
// that any walk over cells (the grid sweep, a refinement of cells) can cut
// its cells the same way. Every coordinate it makes is stored as a Real6, as
// the grid's are, and a rim point depends only on the two samples of its
// segment, so two cells that share an edge find the same rim point on it,
// bit for bit.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "common/real6.h"
#include "common/vector3.h"
#include "formula/compiled_formula.h"

namespace hillcast {

// Heights outside [low, high] count as points without value (--clip).
struct HeightClip {
  Extended low = 0, high = 0;
};

// Where a point is defined, and its normal.
struct CutDomain {
  const CompiledFormula& formula;
  Extended XStep = 0, ZStep = 0;  // the grid's steps: the normals' offsets and scale
  std::optional<HeightClip> clip;
  // The decimal places the points are written with, or -1 when they are
  // written in full (binary): points that would be written alike are one.
  int decimals = -1;

  // The height at the stored point (x, z) when the point is defined.
  bool Height(Extended x, Extended z, Extended* y) const noexcept;
};

// The normal at a defined point (x, z) of height y, in the form and scale of
// the grid's normals (ComputeVertexNormal): along each axis the central
// difference a tenth of a step to either side; where one side has no value,
// the one-sided difference to the other; where neither has, no slope.
// Where a side has no value and the point lies at the edge of the
// formula's domain, the slope along the way into the domain stands in for
// both axes (none along the edge): a square root's wall gets a horizontal
// normal straight across it. Returns the axes left without a slope
// (kSlopeX | kSlopeZ), whose components are then 0.
inline constexpr int kSlopeX = 1, kSlopeZ = 2;
int SurfaceNormal(const CutDomain& domain, Extended x, Extended z, Extended y, Vector3* normal);

// The last defined point on the segment from the defined point d to the
// undefined point u: halved until what is left of the segment spans at most
// 2^-13 of a step along each axis, or its midpoint, stored as a Real6,
// equals an end (the Real6 resolution). Its y is its height. Equals d when
// no point beyond d is defined. (CutFannedCell takes d itself for a rim
// point within 1/4000 of a step of d, or written alike: the rim stays within
// 1/1000 of a step of the edge.)
Vector3 RimPoint(const CutDomain& domain, const Vector3& d, const Vector3& u);

// A cell's segments, on which its rim points lie: the four border edges,
// each shared with the neighbour across it, and the four spokes from a
// corner to the centre.
enum class CutSegment : std::uint8_t {
  kLowEdge,    // low-left to low-right (z = CellZ)
  kRightEdge,  // low-right to high-right
  kHighEdge,   // high-left to high-right (the next CellZ)
  kLeftEdge,   // low-left to high-left (x = CellX)
  kSpokeLowLeft,
  kSpokeLowRight,
  kSpokeHighLeft,
  kSpokeHighRight,
};

// The cut of one cell. Points are numbered 0 to 4 for the samples (low left,
// low right, high left, high right, centre) and 5 + k for rim point k.
struct CutCell {
  static constexpr int kMaxRim = 8, kMaxTriangles = 8;
  Vector3 sample[5];
  bool defined[5] = {};
  int rim_count = 0;
  Vector3 rim[kMaxRim], rim_normal[kMaxRim];
  CutSegment rim_segment[kMaxRim] = {};
  // The defined parts of the fan's triangles, in the fan's order (low edge,
  // right, high, left) and winding (low left, low right, centre first), none
  // of zero area or with two corners written alike.
  int triangle_count = 0;
  std::array<std::uint8_t, 3> triangle[kMaxTriangles] = {};

  bool Whole() const noexcept {
    return defined[0] && defined[1] && defined[2] && defined[3] && defined[4];
  }
};

// Cuts the cell whose samples (x, z stored; y ignored) are given, in the
// order above. The samples' heights and definedness are evaluated here; a
// whole cell gets its four triangles and no rim point.
CutCell CutFannedCell(const CutDomain& domain, const Vector3 samples[5]);

}  // namespace hillcast
