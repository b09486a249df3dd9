#include "sampler/vertex_normals.h"

#include "formula/register_rounding.h"
#include "sampler/sample_height.h"

namespace hillcast {
namespace {

// Stores v as a Real6 in *out; a value without a Real6 form is a failure at
// the sample.
bool Store(Extended v, Extended* out, SampleFailure* failure, Extended x, Extended z) {
  if (RoundToReal6Fast(v, out)) return true;
  *failure = {EvalFailure::kResultTooLarge, x, z, FailingPart::kNormal};
  return false;
}

// An evaluation beside the grid point (gx, gz), for its normal.
bool EvaluateBeside(const CompiledFormula& f, Extended x, Extended z, Extended gx, Extended gz,
                    Extended* y, SampleFailure* failure) {
  const SampleFailure height = SampleHeight(f, x, z, y);
  if (!height) return true;
  *failure = {height.what, x, z, FailingPart::kBeside, gx, gz};
  return false;
}

}  // namespace

SampleFailure ComputeVertexNormal(const CompiledFormula& f, Extended XStep, Extended ZStep,
                                  Extended x, Extended z, Vector3* n) {
  // 0.1 and -0.2 are the nearest extended values; h = 0.1 * XStep is formed
  // inside each expression and never stored.
  constexpr Extended kTenth = 0.1L;
  constexpr Extended kMinusFifth = -0.2L;
  SampleFailure fail;
  Extended xm, xp, zm, zp, ym, yp, yzm, yzp;
  if (!Store(x - XStep * kTenth, &xm, &fail, x, z) || !EvaluateBeside(f, xm, z, x, z, &ym, &fail) ||
      !Store(x + XStep * kTenth, &xp, &fail, x, z) || !EvaluateBeside(f, xp, z, x, z, &yp, &fail) ||
      !Store(z - ZStep * kTenth, &zm, &fail, x, z) ||
      !EvaluateBeside(f, x, zm, x, z, &yzm, &fail) ||
      !Store(z + ZStep * kTenth, &zp, &fail, x, z) ||
      !EvaluateBeside(f, x, zp, x, z, &yzp, &fail)) {
    return fail;
  }
  // A = (ax, ay, 0), B = (0, by, bz); the terms of B.x and A.z that stay
  // zero are left out of the y and z components.
  Extended ax, ay, by, bz;
  const Extended az = 0.0L;
  if (Store(XStep * kMinusFifth, &ax, &fail, x, z) && Store(ym - yp, &ay, &fail, x, z) &&
      Store(yzm - yzp, &by, &fail, x, z) && Store(ZStep * kMinusFifth, &bz, &fail, x, z) &&
      Store((ay * bz - by * az) * 100.0L, &n->x, &fail, x, z) &&
      Store((0.0L - bz * ax) * 100.0L, &n->y, &fail, x, z) &&
      Store(ax * by * 100.0L, &n->z, &fail, x, z)) {
    return {};
  }
  return fail;
}

}  // namespace hillcast
