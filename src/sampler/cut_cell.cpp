#include "sampler/cut_cell.h"

#include <cmath>

#include "formula/evaluator.h"
#include "formula/register_rounding.h"
#include "sampler/vertex_normals.h"

namespace hillcast {
namespace {

constexpr Extended kTenth = 0.1L;
constexpr Extended kMinusFifth = -0.2L;
// The bisection ends once the segment left is within 2^-13 of a step along
// each axis (or at the Real6 resolution): the rim then lies within 1/5000
// of a step of the edge. Further halvings would only chase a height that
// runs off steeply at the edge (ln near 0) at more cost.
constexpr Extended kHalvedEnough = 0x1p-13L;
constexpr int kMaxHalvings = 200;  // a bound only: the resolution ends it first
// A rim point within 1/4000 of a step of the sample it was sought from is
// that sample (which then lies within 1/1000 of a step of the edge): it
// would only make slivers.
constexpr Extended kSnap = 0.00025L;

bool Store(Extended v, Extended* out) noexcept { return RoundToReal6Fast(v, out); }

bool Evaluate(const CompiledFormula& f, Extended x, Extended z, Extended* y) noexcept {
  return EvaluateFormula(f, x, 0.0L, z, y) == EvalFailure::kNone;
}

// The slope's component of the normal along one axis, as ComputeVertexNormal
// forms it from the difference of the heights across (minus - plus) and the
// other axis's -0.2 step (other): the one-sided difference spans half the
// distance, so it counts twice.
bool Slope(const CompiledFormula& f, Extended x, Extended z, Extended y, Extended dx, Extended dz,
           Extended other, Extended* component, bool* one_sided) noexcept {
  Extended xm, zm, xp, zp, ym, yp;
  const bool minus = Store(x - dx, &xm) && Store(z - dz, &zm) && Evaluate(f, xm, zm, &ym);
  const bool plus = Store(x + dx, &xp) && Store(z + dz, &zp) && Evaluate(f, xp, zp, &yp);
  Extended difference;
  Extended scale = 100.0L;
  if (minus && plus) {
    if (!Store(ym - yp, &difference)) return false;
  } else if (plus) {
    if (!Store(y - yp, &difference)) return false;
    scale = 200.0L;
  } else if (minus) {
    if (!Store(ym - y, &difference)) return false;
    scale = 200.0L;
  } else {
    return false;
  }
  *one_sided = scale != 100.0L;
  return Store(difference * other * scale, component);
}

// The way into the domain from a point at its edge: the middle of the arc
// of a small circle around (x, z) (a tenth of a step across, in step units)
// on which the formula has a value. Found from kArcSamples points on the
// circle and a bisection of the arc's two ends; false where the circle
// meets the edge other than twice (a corner, a thin strip) or not at all.
constexpr int kArcSamples = 32;
constexpr int kArcHalvings = 24;

bool DefinedAt(const CompiledFormula& f, Extended x, Extended z, Extended XStep, Extended ZStep,
               Extended angle) noexcept {
  Extended px, pz, y;
  return Store(x + XStep * kTenth * std::cos(angle), &px) &&
         Store(z + ZStep * kTenth * std::sin(angle), &pz) && Evaluate(f, px, pz, &y);
}

bool InwardAngle(const CompiledFormula& f, Extended x, Extended z, Extended XStep, Extended ZStep,
                 Extended* angle) noexcept {
  constexpr Extended kTurn = 6.283185307179586476925286766559L;
  bool defined[kArcSamples];
  for (int i = 0; i < kArcSamples; ++i)
    defined[i] = DefinedAt(f, x, z, XStep, ZStep, kTurn * i / kArcSamples);
  int rise = -1, fall = -1, changes = 0;
  for (int i = 0; i < kArcSamples; ++i) {
    const bool a = defined[i], b = defined[(i + 1) % kArcSamples];
    if (a == b) continue;
    ++changes;
    (b ? rise : fall) = i;
  }
  if (changes != 2) return false;
  // Each end lies between samples i and i + 1: halve that step.
  const auto end = [&](int i, bool entering) {
    Extended lo = kTurn * i / kArcSamples, hi = kTurn * (i + 1) / kArcSamples;
    for (int k = 0; k < kArcHalvings; ++k) {
      const Extended mid = (lo + hi) / 2;
      if (DefinedAt(f, x, z, XStep, ZStep, mid) == entering) {
        hi = mid;
      } else {
        lo = mid;
      }
    }
    return (lo + hi) / 2;
  };
  const Extended start = end(rise, true);
  Extended stop = end(fall, false);
  if (stop < start) stop += kTurn;
  *angle = (start + stop) / 2;
  return true;
}

// At the edge of the formula's domain a height often runs off steeply (a
// square root's wall): there a one-sided difference along an axis measures
// the slope at the edge's distance along that axis, not the slope itself,
// and tilts the normal away from the edge's true way. The slope is taken
// along the way into the domain instead, as the surface's limit at its edge
// is: all of it across the edge, none along it (a vertical wall's normal
// is horizontal).
bool EdgeSlope(const CutDomain& d, Extended x, Extended z, Extended y, Vector3* n) noexcept {
  Extended angle, px, pz, py;
  if (!InwardAngle(d.formula, x, z, d.XStep, d.ZStep, &angle)) return false;
  const Extended ux = d.XStep * std::cos(angle), uz = d.ZStep * std::sin(angle);
  if (!Store(x + ux * kTenth, &px) || !Store(z + uz * kTenth, &pz) ||
      !Evaluate(d.formula, px, pz, &py))
    return false;
  // The rise over the run, per unit length along the way, onto each axis:
  // n = 4 XStep ZStep (dy/dx, -1, dy/dz) as the grid's normals are.
  const Extended run2 = (ux * ux + uz * uz) * kTenth * kTenth;
  if (!(run2 > 0)) return false;
  const Extended rise = (py - y) / run2;  // slope / run
  const Extended scale = 4.0L * d.XStep * d.ZStep;
  Extended nx, nz;
  if (!Store(scale * rise * ux * kTenth, &nx) || !Store(scale * rise * uz * kTenth, &nz))
    return false;
  n->x = nx;
  n->z = nz;
  return true;
}

// The triangle (a, b, c) on the xz plane: twice its signed area.
Extended Area(const Vector3& a, const Vector3& b, const Vector3& c) noexcept {
  return (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
}

// (b - a) x (c - a), pointing down (the grid's normals do) and scaled to the
// grid's -4 XStep ZStep in y where it has a y.
Vector3 FaceNormal(const Vector3& a, const Vector3& b, const Vector3& c, Extended XStep,
                   Extended ZStep) noexcept {
  const Extended ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
  const Extended vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
  Vector3 n{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
  if (n.y != 0) {
    const Extended scale = 4.0L * XStep * ZStep / -n.y;
    if (scale == scale) n = {n.x * scale, n.y * scale, n.z * scale};
  }
  if (n.y > 0) n = {0.0L - n.x, 0.0L - n.y, 0.0L - n.z};
  return n;
}

// Whether a and b would be written as the same point with these decimals
// (to the last place, rounded; -1: never).
bool WrittenAlike(const Vector3& a, const Vector3& b, int decimals) noexcept {
  if (decimals < 0) return false;
  const Extended scale = std::pow(10.0L, static_cast<Extended>(decimals));
  const auto alike = [&](Extended u, Extended v) {
    return std::nearbyint(u * scale) == std::nearbyint(v * scale);
  };
  return alike(a.x, b.x) && alike(a.y, b.y) && alike(a.z, b.z);
}

}  // namespace

bool CutDomain::Height(Extended x, Extended z, Extended* y) const noexcept {
  if (!Evaluate(formula, x, z, y)) return false;
  return !clip || (*y >= clip->low && *y <= clip->high);
}

int SurfaceNormal(const CutDomain& d, Extended x, Extended z, Extended y, Vector3* n) {
  if (!ComputeVertexNormal(d.formula, d.XStep, d.ZStep, x, z, n)) return 0;
  int missing = 0;
  Extended ax, bz;
  if (!Store(d.XStep * kMinusFifth, &ax) || !Store(d.ZStep * kMinusFifth, &bz) ||
      !Store((0.0L - bz * ax) * 100.0L, &n->y)) {
    *n = {0.0L, -1.0L, 0.0L};
    return kSlopeX | kSlopeZ;
  }
  bool one_sided_x = false, one_sided_z = false;
  if (!Slope(d.formula, x, z, y, d.XStep * kTenth, 0.0L, bz, &n->x, &one_sided_x))
    n->x = 0, missing |= kSlopeX;
  // A.x B.y: the z axis's difference times the x axis's -0.2 step.
  if (!Slope(d.formula, x, z, y, 0.0L, d.ZStep * kTenth, ax, &n->z, &one_sided_z))
    n->z = 0, missing |= kSlopeZ;
  if ((missing != 0 || one_sided_x || one_sided_z) && EdgeSlope(d, x, z, y, n)) return 0;
  return missing;
}

Vector3 RimPoint(const CutDomain& domain, const Vector3& d, const Vector3& u) {
  Vector3 in = d, out = u;
  const Extended enough_x = domain.XStep * kHalvedEnough, enough_z = domain.ZStep * kHalvedEnough;
  for (int i = 0; i < kMaxHalvings; ++i) {
    if (std::fabs(out.x - in.x) <= enough_x && std::fabs(out.z - in.z) <= enough_z) break;
    Vector3 m;
    if (!Store((in.x + out.x) / 2, &m.x) || !Store((in.z + out.z) / 2, &m.z)) break;
    if ((m.x == in.x && m.z == in.z) || (m.x == out.x && m.z == out.z)) break;
    if (domain.Height(m.x, m.z, &m.y)) {
      in = m;
    } else {
      out = m;
    }
  }
  return in;
}

CutCell CutFannedCell(const CutDomain& domain, const Vector3 samples[5]) {
  CutCell cell;
  for (int i = 0; i < 5; ++i) {
    cell.sample[i] = samples[i];
    cell.defined[i] = domain.Height(samples[i].x, samples[i].z, &cell.sample[i].y);
  }
  // The fan of the grid's cells: each border edge with the centre.
  constexpr std::uint8_t kFan[4][3] = {{0, 1, 4}, {1, 3, 4}, {3, 2, 4}, {2, 0, 4}};
  constexpr CutSegment kBorder[4] = {CutSegment::kLowEdge, CutSegment::kRightEdge,
                                     CutSegment::kHighEdge, CutSegment::kLeftEdge};
  if (cell.Whole()) {
    for (const auto& t : kFan) cell.triangle[cell.triangle_count++] = {t[0], t[1], t[2]};
    return cell;
  }
  // The point on the segment between samples a and b (one defined): a rim
  // point, found once per segment, or the defined sample itself when no
  // point beyond it is defined.
  std::uint8_t on_segment[8];
  bool found[8] = {};
  const auto point_between = [&](std::uint8_t a, std::uint8_t b, CutSegment segment) {
    const int s = static_cast<int>(segment);
    if (found[s]) return on_segment[s];
    const std::uint8_t inside = cell.defined[a] ? a : b, outside = cell.defined[a] ? b : a;
    const Vector3 p = RimPoint(domain, cell.sample[inside], cell.sample[outside]);
    found[s] = true;
    // A rim point this close to its sample would make slivers: the sample,
    // itself within the rim's tolerance of the edge, stands in for it.
    const Vector3& in = cell.sample[inside];
    if ((std::fabs(p.x - in.x) <= domain.XStep * kSnap &&
         std::fabs(p.z - in.z) <= domain.ZStep * kSnap) ||
        WrittenAlike(p, in, domain.decimals)) {
      on_segment[s] = inside;
    } else {
      const int k = cell.rim_count++;
      cell.rim[k] = p;
      cell.rim_segment[k] = segment;
      on_segment[s] = static_cast<std::uint8_t>(5 + k);
    }
    return on_segment[s];
  };
  const auto point = [&](std::uint8_t i) -> const Vector3& {
    return i < 5 ? cell.sample[i] : cell.rim[i - 5];
  };
  const auto add = [&](std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    if (a == b || b == c || c == a) return;
    const Vector3 &pa = point(a), &pb = point(b), &pc = point(c);
    if (Area(pa, pb, pc) == 0) return;
    const int d = domain.decimals;
    if (WrittenAlike(pa, pb, d) || WrittenAlike(pb, pc, d) || WrittenAlike(pc, pa, d)) return;
    cell.triangle[cell.triangle_count++] = {a, b, c};
  };
  for (int t = 0; t < 4; ++t) {
    const std::uint8_t* corner = kFan[t];
    // The segment between corners i and i + 1 of the triangle: its border
    // edge, or the spoke from a cell corner to the centre.
    const auto segment_of = [&](int i) {
      const std::uint8_t a = corner[i], b = corner[(i + 1) % 3];
      if (a != 4 && b != 4) return kBorder[t];
      const std::uint8_t c = a == 4 ? b : a;
      return static_cast<CutSegment>(static_cast<int>(CutSegment::kSpokeLowLeft) + c);
    };
    std::uint8_t polygon[4];
    int n = 0;
    for (int i = 0; i < 3; ++i) {
      const std::uint8_t a = corner[i], b = corner[(i + 1) % 3];
      if (cell.defined[a]) polygon[n++] = a;
      if (cell.defined[a] != cell.defined[b]) {
        const std::uint8_t p = point_between(a, b, segment_of(i));
        if (n == 0 || polygon[n - 1] != p) polygon[n++] = p;
      }
    }
    while (n > 1 && polygon[n - 1] == polygon[0]) --n;
    if (n >= 3) add(polygon[0], polygon[1], polygon[2]);
    if (n == 4) add(polygon[0], polygon[2], polygon[3]);
  }
  // The rim points' normals; a slope no difference gives comes from the
  // first triangle that holds the point.
  for (int k = 0; k < cell.rim_count; ++k) {
    const Vector3& p = cell.rim[k];
    const int missing = SurfaceNormal(domain, p.x, p.z, p.y, &cell.rim_normal[k]);
    if (missing == 0) continue;
    Vector3 face{0.0L, -1.0L, 0.0L};
    for (int t = 0; t < cell.triangle_count; ++t) {
      const auto& v = cell.triangle[t];
      if (v[0] != 5 + k && v[1] != 5 + k && v[2] != 5 + k) continue;
      face = FaceNormal(point(v[0]), point(v[1]), point(v[2]), domain.XStep, domain.ZStep);
      break;
    }
    Vector3& n = cell.rim_normal[k];
    if (missing & kSlopeX) Store(face.x, &n.x);
    if (missing & kSlopeZ) Store(face.z, &n.z);
    if (n.x == 0 && n.y == 0 && n.z == 0) n = {0.0L, -1.0L, 0.0L};
  }
  return cell;
}

}  // namespace hillcast
