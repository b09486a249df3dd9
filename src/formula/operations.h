// The operations at the inner nodes of a formula tree. Operands are Real6
// values held exactly as extended reals; each operation runs in extended
// precision and rounds its result to Real6, or reports why there is none.
#pragma once
#include <cmath>
#include <cstdint>

#include "common/real6.h"
#include "formula/evaluation.h"
#include "formula/register_rounding.h"

namespace hillcast {

// The value of the slot with operation code `code` (an operator character or
// an open code) from the values of its children; a function uses left only.
EvalFailure ApplyOperation(std::uint8_t code, Extended left, Extended right,
                           Extended* result) noexcept;

namespace operations_detail {

inline constexpr Extended kAngleLimit = 0x1p63L;

inline EvalFailure Store(Extended value, Extended* result) noexcept {
  return RoundToReal6Fast(value, result) ? EvalFailure::kNone : EvalFailure::kResultTooLarge;
}

inline EvalFailure Add(Extended l, Extended r, Extended* out) noexcept { return Store(l + r, out); }
inline EvalFailure Subtract(Extended l, Extended r, Extended* out) noexcept {
  return Store(l - r, out);
}
inline EvalFailure Multiply(Extended l, Extended r, Extended* out) noexcept {
  return Store(l * r, out);
}
inline EvalFailure Divide(Extended l, Extended r, Extended* out) noexcept {
  if (r == 0.0L) return EvalFailure::kDivisionByZero;
  return Store(l / r, out);
}
inline EvalFailure Sine(Extended a, Extended* out) noexcept {
  if (!(std::fabs(a) < kAngleLimit)) return EvalFailure::kAngleTooLarge;
  return Store(sinl(a), out);
}
inline EvalFailure Cosine(Extended a, Extended* out) noexcept {
  if (!(std::fabs(a) < kAngleLimit)) return EvalFailure::kAngleTooLarge;
  return Store(cosl(a), out);
}
// The quotient of sine and cosine in extended precision; only it is rounded.
inline EvalFailure Tangent(Extended a, Extended* out) noexcept {
  if (!(std::fabs(a) < kAngleLimit)) return EvalFailure::kAngleTooLarge;
  return Store(sinl(a) / cosl(a), out);
}
inline EvalFailure SquareRoot(Extended a, Extended* out) noexcept {
  if (a < 0.0L) return EvalFailure::kSquareRootOfNegative;
  return Store(sqrtl(a), out);
}
inline EvalFailure Logarithm(Extended a, Extended* out) noexcept {
  if (!(a > 0.0L)) return EvalFailure::kLogarithmOfNonPositive;
  return Store(logl(a), out);
}

}  // namespace operations_detail
}  // namespace hillcast
