/*
 * Dispatches a node's one-byte code to the routine that checks its operands, computes and rounds.
 */
#include "formula/operations.h"

#include "formula/raise_power.h"

namespace hillcast {
using namespace operations_detail;

// Read *result only after kNone: a division by zero, for one, returns before writing it.
EvalFailure ApplyOperation(std::uint8_t code, Extended left, Extended right,
                           Extended* result) noexcept {
  switch (code) {
    case '+': return Add(left, right, result);
    case '-': return Subtract(left, right, result);
    case '*': return Multiply(left, right, result);
    case '/': return Divide(left, right, result);
    // Alone here, this can return kStopped, when a break signal is pending.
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
