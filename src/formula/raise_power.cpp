// The power rule: k - 1 products, each rounded to Real6, taken many at a time.
//
// Rounding to nearest is symmetric, so |acc| follows acc := R(acc * |base|)
// whatever the sign, and the sign is that of base^k. A base of magnitude 2
// or more, or below 1/2, leaves its binade with every product and overflows
// or reaches 0 within a few hundred: those walk plainly. A base in (1, 2) or
// [1/2, 1) keeps many products in one binade, and there the products are
// whole numbers of units:
//
//   acc = m 2^(e-39), m in [2^39, 2^40), the 40-bit significand.
//   Rising, base = B 2^-39, B = 2^39 + D: the extended product m B (80 bits)
//   is rounded to 64 bits (to a multiple of 2^15, ties to even), then to 40
//   (a multiple of 2^39, ties away). While m B < 2^79 it stays in the binade
//   and adds (m D + 2^38 + 2^14) >> 39 units: both roundings of m 2^39 + m D
//   shift by the whole multiple m 2^39.
//   Falling, base = B 2^-40, B = 2^40 - D: while m B >= 2^79 the product
//   takes away (m D + 2^39 - 2^15 - 1) >> 40 units (multiples of 2^16, ties
//   to even; of 2^40, ties away, which for the part taken away is down).
//
// The step is a non-decreasing function of m, so equal steps come in runs
// (intervals of m), one unit larger (rising) or smaller (falling) than the
// last. The walk crosses a run in one step: with the run's width W = q s + r
// for the step s, entering at offset phi from the run's start, it takes
// q + [phi < r] products and enters the next run at (phi - r) mod s. Every
// binade has the same runs, and the products that leave a binade are taken
// one at a time in extended arithmetic, as the plain loop takes them.
//
// Near 1 + 2^-19 the runs are as narrow as the step, which then changes at
// nearly every product, and no shortcut over such a stretch is known: the
// walk iterates u -> floor((u B + c) / 2^39), whose iterates have no closed
// form. Where runs are shorter than 32 steps the products are taken one at a
// time, for D < 2^24 in 64-bit integers (narrow_power_walk.cpp). The exit is
// tested once per stretch of products that surely start below it, the
// largest step apart at most.
#include "formula/raise_power.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/break_signals.h"
#include "formula/narrow_power_walk.h"
#include "formula/operations.h"

namespace hillcast {
using namespace operations_detail;

// Truncates through double, which holds every Real6 exactly and converts
// without switching the x87 rounding mode; other values take truncl.
std::uint32_t PowerCount(Extended exponent) noexcept {
  const Extended magnitude = std::fabs(exponent);
  if (!(magnitude < 0x1p31L)) return std::uint32_t{1} << 31;
  const auto narrow = static_cast<double>(magnitude);
  if (static_cast<Extended>(narrow) == magnitude) return static_cast<std::uint32_t>(narrow);
  return static_cast<std::uint32_t>(static_cast<double>(truncl(magnitude)));
}

namespace {

using u64 = std::uint64_t;
__extension__ using u128 = unsigned __int128;  // GCC and Clang: products of 64-bit significands

using power_walk::kHalfSpan;
using power_walk::kNarrowBelow;
using power_walk::kSpan;

// The last steps of the power rule, from acc = base^k built by products.
EvalFailure FinishPower(Extended acc, Extended exponent, Extended* result) noexcept {
  if (exponent < 0.0L) {
    if (acc == 0.0L) return EvalFailure::kNegativeExponentOfZero;
    return Store(1.0L / acc, result);
  }
  *result = exponent == 0.0L ? 1.0L : acc;
  return EvalFailure::kNone;
}

u64 CeilDiv(u128 a, u64 b) noexcept { return static_cast<u64>((a + b - 1) / b); }

// One binade's walk in a coordinate u that grows with every product: u = m
// rising, u = 2^40 - m falling. Products are taken from u < exit only.
struct Binade {
  bool rising;
  u64 D;
  u64 exit;
  u64 run_width;   // of every run, less at most one
  u64 plain_from;  // the least step whose runs are stepped through plainly

  explicit Binade(Extended magnitude) noexcept : rising(magnitude > 1.0L) {
    const u64 B = static_cast<u64>(ldexpl(magnitude, rising ? 39 : 40));
    D = rising ? B - kHalfSpan : kSpan - B;
    const u64 stay = CeilDiv(u128{1} << 79, B);  // the least m with m B >= 2^79
    exit = rising ? stay : kSpan - stay + 1;
    run_width = (rising ? kHalfSpan : kSpan) / D;
    // Runs of fewer steps than this go faster one product at a time (as
    // timed by bench/power_search), which crosses long runs too.
    const u64 plain_run_steps = 32;
    plain_from = run_width / plain_run_steps + 1;
  }
  u64 Step(u64 u) const noexcept {
    return rising ? static_cast<u64>((u128{u} * D + (u64{1} << 38) + (1 << 14)) >> 39)
                  : static_cast<u64>((u128{kSpan - u} * D + kHalfSpan - (1 << 15) - 1) >> 40);
  }
  // The first u past the run of the step s: rising, the least m whose step
  // is s + 1; falling, past the least m whose step is s.
  u64 RunEnd(u64 s) const noexcept {
    if (rising) return CeilDiv((u128{2 * s + 1} << 38) - (1 << 14), D);
    return kSpan + 1 - CeilDiv((u128{2 * s - 1} << 39) + (1 << 15) + 1, D);
  }
  u64 NextStep(u64 s) const noexcept { return rising ? s + 1 : s - 1; }
  // The largest step from a u below the exit, given the step at u: the step
  // grows with u rising and shrinks falling.
  u64 LargestStep(u64 step_at_u) const noexcept { return rising ? Step(exit - 1) : step_at_u; }
};

u64 StepPlainly(const Binade& b, u64 u, u64 n) noexcept {
  if (b.D < kNarrowBelow) return power_walk::NarrowProducts(b.rising, b.D, u, n);
  for (; n > 0; --n) u += b.Step(u);
  return u;
}

// The widths of consecutive runs: the run ends are ceilings of an arithmetic
// sequence (numerators 2^39 apart rising, 2^40 falling) over D, so each width
// is Q or Q + 1 as the remainders carry.
class RunWidths {
 public:
  RunWidths(const Binade& b, u64 s, u64 end) noexcept : D_(b.D) {
    const u64 gap = b.rising ? kHalfSpan : kSpan;
    Q_ = gap / D_;
    R_ = gap % D_;
    // The remainder of the current end's ceiling, mirrored when falling so
    // that both carry the same way.
    const u128 numerator =
        b.rising ? (u128{2 * s + 1} << 38) - (1 << 14) : (u128{2 * s - 1} << 39) + (1 << 15) + 1;
    const u64 ceiling = b.rising ? end : kSpan + 1 - end;
    const u64 above = static_cast<u64>(u128{ceiling} * D_ - numerator);  // in [0, D)
    sigma_ = b.rising ? above : D_ - 1 - above;
  }
  u64 Q() const noexcept { return Q_; }
  // The next run's width less Q: 0 or 1.
  u64 NextExtra() noexcept {
    const bool carry = sigma_ < R_;
    sigma_ = sigma_ - R_ + (carry ? D_ : 0);
    return carry ? 1 : 0;
  }

 private:
  u64 D_, Q_, R_, sigma_;
};

// q and r of width / s for the widths Q or Q + 1 of runs whose step moves by
// one from run to run: Q's own quotient moves slowly, so it is carried along
// instead of divided anew.
class RunDivision {
 public:
  RunDivision(u64 Q, u64 s) noexcept : s_(s), q_(Q / s), r_(Q % s) {}
  // For the run of step s_ and width Q + extra (extra 0 or 1).
  void Divide(u64 extra, u64* q, u64* r) const noexcept {
    const bool carry = r_ + extra >= s_;
    *q = q_ + (carry ? 1 : 0);
    *r = r_ + extra - (carry ? s_ : 0);
  }
  void StepUp() noexcept {  // Q = q (s + 1) + r - q
    ++s_;
    while (r_ < q_) --q_, r_ += s_ - 1;  // r - q + s for the q before, r - (q - 1) after
    r_ -= q_;
  }
  void StepDown() noexcept {  // Q = q (s - 1) + r + q
    --s_;
    r_ += q_;
    while (r_ >= s_) ++q_, r_ -= s_;
  }

 private:
  u64 s_, q_, r_;
};

// Crosses whole runs, from the end of the run of step s_prev (start) at
// offset phi below s_prev, while each run ends before the exit and the
// products last. Returns the position reached.
u64 CrossRuns(const Binade& b, u64 s_prev, u64 start, u64 phi, u64* remaining) noexcept {
  RunWidths widths(b, s_prev, start);
  u64 s = b.NextStep(s_prev);
  if (s == 0) return start + phi;
  RunDivision division(widths.Q(), s);
  for (;;) {
    const u64 extra = widths.NextExtra();
    const u64 width = widths.Q() + extra;
    if (start + width > b.exit) break;
    u64 q, r;
    division.Divide(extra, &q, &r);
    if (q == 0) break;  // runs shorter than a step: plain steps are cheaper
    const bool short_of_r = phi < r;
    const bool at_step = phi - r == s;  // falling: phi may equal the step
    const u64 n = q + (short_of_r ? 1 : 0) - (at_step ? 1 : 0);
    if (n > *remaining) break;
    *remaining -= n;
    phi = phi - r + (short_of_r ? s : 0) - (at_step ? s : 0);
    start += width;
    s = b.NextStep(s);
    if (s == 0) break;
    b.rising ? division.StepUp() : division.StepDown();
  }
  return start + phi;
}

// Takes the products from u while u < exit, at most *remaining of them.
u64 WalkBinade(const Binade& b, u64 u, u64* remaining) noexcept {
  while (*remaining > 0 && u < b.exit) {
    const u64 s = b.Step(u);
    if (s == 0) {  // falling onto a fixed point: acc no longer changes
      *remaining = 0;
      break;
    }
    if (s >= b.plain_from) {  // runs of few steps: step plainly
      // as many products as surely start below the exit, the largest step
      // apart at most
      const u64 largest = b.LargestStep(s);
      const u64 n = std::min((b.exit - u + largest - 1) / largest, *remaining);
      u = StepPlainly(b, u, n);
      *remaining -= n;
      continue;
    }
    const u64 run_end = b.RunEnd(s);
    const u64 end = std::min(run_end, b.exit);
    const u64 n = std::min((end - u + s - 1) / s, *remaining);
    u += n * s;
    *remaining -= n;
    if (u >= run_end && u<b.exit&& * remaining> 0) {
      u = CrossRuns(b, s, run_end, u - run_end, remaining);
    }
  }
  return u;
}

// True when v has no more than the 40 significant bits of a Real6.
bool IsReal6(Extended v) noexcept {
  int exponent = 0;
  const Extended scaled = ldexpl(frexpl(v, &exponent), 40);
  return scaled == truncl(scaled);
}

struct Walk {
  Extended base;  // the magnitude of the base
  Extended acc;
  u64 remaining;
};

// Decides from bounds alone whether the walk must overflow or reach 0 within
// its remaining steps. Each stored product lies within a factor 1 +- 2^-39 of
// the exact one, so log2 acc moves per step by log2 base within 2^-38.
// Returns true when decided, with *failure or w->acc = 0 set.
bool DecidedByBounds(Walk* w, EvalFailure* failure) noexcept {
  const Extended log_base = log2l(w->base);
  const Extended steps = static_cast<Extended>(w->remaining);
  const Extended log_acc = log2l(w->acc);
  if (w->base > 1.0L) {
    const Extended least = log_base - 0x1p-38L;
    if (least > 0.0L && log_acc + least * steps >= 127.5L) {
      *failure = EvalFailure::kResultTooLarge;
      return true;
    }
  } else if (w->base < 1.0L) {
    const Extended most = log_base + 0x1p-38L;
    if (most < 0.0L && log_acc + most * steps <= -129.5L) {
      w->acc = 0.0L;
      w->remaining = 0;
      return true;
    }
  }
  return false;
}

// One product in extended arithmetic, rounded as the plain loop rounds it.
EvalFailure PlainStep(Walk* w) noexcept {
  --w->remaining;
  return RoundToReal6Fast(w->acc * w->base, &w->acc) ? EvalFailure::kNone
                                                     : EvalFailure::kResultTooLarge;
}

// The products inside the binade of acc, in integers.
void WalkInBinade(Walk* w, const Binade& b) noexcept {
  int exponent = 0;
  const Extended fraction = frexpl(w->acc, &exponent);  // acc = fraction 2^exponent
  const u64 m = static_cast<u64>(ldexpl(fraction, 40));
  const u64 u = WalkBinade(b, b.rising ? m : kSpan - m, &w->remaining);
  w->acc = ldexpl(static_cast<Extended>(b.rising ? u : kSpan - u), exponent - 40);
}

constexpr u64 kBoundsFrom = 1024;  // shorter walks just run

EvalFailure WalkProducts(Walk* w) noexcept {
  EvalFailure failure = EvalFailure::kNone;
  if (w->remaining >= kBoundsFrom && DecidedByBounds(w, &failure)) return failure;
  const bool in_binades = w->base > 1.0L ? w->base < 2.0L : w->base >= 0.5L && w->base < 1.0L;
  if (!in_binades || !IsReal6(w->base)) {  // 1, a base that leaves its binade with each
                                           // product, or one of more than 40 bits
    while (w->remaining > 0 && w->acc != 0.0L && w->base != 1.0L) {
      if ((failure = PlainStep(w)) != EvalFailure::kNone) return failure;
    }
    return failure;
  }
  const Binade binade(w->base);
  // One pass per binade, at most 256 of them: the place to look at a stop.
  // A long power may still take a while, and a break signal must end the
  // tool at once; the other loops above end within a few hundred products.
  while (w->remaining > 0 && w->acc != 0.0L) {
    if (PendingBreakSignal() != 0) return EvalFailure::kStopped;
    WalkInBinade(w, binade);
    if (w->remaining == 0) break;
    if ((failure = PlainStep(w)) != EvalFailure::kNone) return failure;  // leaves the binade
  }
  return failure;
}

}  // namespace

EvalFailure MultiplyRounded(Extended acc, Extended base, std::uint32_t n,
                            Extended* result) noexcept {
  Walk walk{base, acc, n};
  const EvalFailure failure = WalkProducts(&walk);
  *result = walk.acc;
  return failure;
}

EvalFailure RaisePower(Extended base, Extended exponent, Extended* result) noexcept {
  const std::uint32_t k = PowerCount(exponent);
  Extended acc = base;
  if (k > 1 && base != 0.0L) {
    Extended magnitude = 0;
    const EvalFailure f = MultiplyRounded(std::fabs(base), std::fabs(base), k - 1, &magnitude);
    if (f != EvalFailure::kNone) return f;
    const bool negative = base < 0.0L && k % 2 == 1;
    acc = magnitude == 0.0L ? 0.0L : negative ? -magnitude : magnitude;
  }
  return FinishPower(acc, exponent, result);
}

}  // namespace hillcast
