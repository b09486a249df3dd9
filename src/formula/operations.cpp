#include "formula/operations.h"

#include <algorithm>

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

// The last steps of the power rule, from acc = base^k built by products.
EvalFailure FinishPower(Extended acc, Extended exponent, Extended* result) noexcept {
  if (exponent < 0.0L) {
    if (acc == 0.0L) return EvalFailure::kNegativeExponentOfZero;
    return Store(1.0L / acc, result);
  }
  *result = exponent == 0.0L ? 1.0L : acc;
  return EvalFailure::kNone;
}

// --- The products of a non-negative base, count times ----------------------
//
// Rounding to nearest is symmetric, so |acc| follows acc := R(acc * |base|)
// whatever the sign, and the sign is that of base^k. That map is monotone
// (non-decreasing in acc), so the sequence of magnitudes is monotone: it
// rises when |base| > 1, falls when |base| < 1, and once it repeats a value it
// stays there. Hence the only cycles of the signed sequence are a fixed point
// or, for a negative base, a fixed magnitude with alternating sign.
//
// Within one binade, while the product stays in the same binade, a step adds
// the same number of units in the last place over long stretches: there
// acc := acc + d(acc), with d a monotone step function of acc (the roundings
// commute with adding whole units). A run of equal steps is an interval, so
// it can be crossed at once after probing only its end.

int Binade(Extended v) noexcept { return ilogbl(v); }

struct Walk {
  Extended base;
  Extended acc;
  std::uint32_t remaining;
};

// True when the step from p adds exactly d and stays in the binade `binade`.
bool StepsBy(Extended base, Extended p, Extended d, int binade) noexcept {
  if (!(p > 0.0L) || Binade(p) != binade) return false;
  Extended q;
  return RoundToReal6Fast(p * base, &q) && q > 0.0L && Binade(q) == binade && q - p == d;
}

// The length (1 to limit) of the run of steps that each add d, starting at acc,
// where the first step is known to add d.
std::uint32_t RunLength(Extended base, Extended acc, Extended d, std::uint32_t limit) noexcept {
  const int binade = Binade(acc);
  auto good = [&](std::uint64_t i) {  // all of the first i steps add d
    return StepsBy(base, acc + static_cast<Extended>(i - 1) * d, d, binade);
  };
  std::uint64_t good_i = 1;
  std::uint64_t bad_i = 0;
  for (std::uint64_t probe = 2; good_i < limit; probe *= 2) {
    const std::uint64_t i = std::min<std::uint64_t>(probe, limit);
    if (!good(i)) {
      bad_i = i;
      break;
    }
    good_i = i;
  }
  if (bad_i != 0) {
    while (bad_i - good_i > 1) {
      const std::uint64_t mid = good_i + (bad_i - good_i) / 2;
      (good(mid) ? good_i : bad_i) = mid;
    }
  }
  return static_cast<std::uint32_t>(good_i);
}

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

constexpr std::uint32_t kBoundsFrom = 1024;  // shorter walks just run
constexpr std::uint32_t kProbePause = 16;    // plain steps after a short run
constexpr std::uint32_t kShortRun = 8;
constexpr std::uint32_t kLongestProbePause = 4096;

EvalFailure WalkProducts(Walk* w) noexcept {
  EvalFailure failure = EvalFailure::kNone;
  if (w->remaining >= kBoundsFrom && w->acc > 0.0L && DecidedByBounds(w, &failure)) return failure;
  std::uint32_t pause = 0;
  std::uint32_t probe_pause = kProbePause;
  while (w->remaining > 0 && w->acc != 0.0L) {
    Extended next;
    if (!RoundToReal6Fast(w->acc * w->base, &next)) return EvalFailure::kResultTooLarge;
    if (next == w->acc) return EvalFailure::kNone;  // a fixed point
    std::uint32_t run = 1;
    if (pause > 0) {
      --pause;
    } else if (w->remaining > 1 && Binade(next) == Binade(w->acc)) {
      run = RunLength(w->base, w->acc, next - w->acc, w->remaining);
      // Short runs do not repay their probing: walk plainly for a while, the
      // longer the more often probing found nothing.
      if (run < kShortRun) {
        pause = probe_pause;
        probe_pause = std::min(2 * probe_pause, kLongestProbePause);
      } else {
        probe_pause = kProbePause;
      }
    }
    // Inside one binade the run's end is a whole number of units: exact.
    w->acc = run == 1 ? next : w->acc + static_cast<Extended>(run) * (next - w->acc);
    w->remaining -= run;
  }
  return EvalFailure::kNone;
}

}  // namespace

EvalFailure RaisePower(Extended base, Extended exponent, Extended* result) noexcept {
  const std::uint32_t k = PowerCount(exponent);
  Extended acc = base;
  if (k > 1) {
    Walk walk{std::fabs(base), std::fabs(base), k - 1};
    if (const EvalFailure f = WalkProducts(&walk); f != EvalFailure::kNone) return f;
    const bool negative = base < 0.0L && k % 2 == 1;
    acc = walk.acc == 0.0L ? 0.0L : negative ? -walk.acc : walk.acc;
  }
  return FinishPower(acc, exponent, result);
}

EvalFailure RaisePowerByLoop(Extended base, Extended exponent, Extended* result) noexcept {
  const std::uint32_t k = PowerCount(exponent);
  Extended acc = base;
  for (std::uint32_t i = 1; i < k; ++i)
    if (!RoundToReal6(acc * base, &acc)) return EvalFailure::kResultTooLarge;
  return FinishPower(acc, exponent, result);
}

EvalFailure ApplyOperation(std::uint8_t code, Extended left, Extended right,
                           Extended* result) noexcept {
  switch (code) {
    case '+': return Add(left, right, result);
    case '-': return Subtract(left, right, result);
    case '*': return Multiply(left, right, result);
    case '/': return Divide(left, right, result);
    case '^': return RaisePower(left, right, result);
    case '[': return Sine(left, result);
    case '{': return Cosine(left, result);
    case '<': return Tangent(left, result);
    case 0xC9: return SquareRoot(left, result);
    case 0xAE: return Logarithm(left, result);
    default: *result = 0.0L; return EvalFailure::kNone;  // not an operation: no result
  }
}

}  // namespace hillcast
