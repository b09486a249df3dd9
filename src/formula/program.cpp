#include "formula/program.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "formula/alphabet.h"
#include "formula/double_arithmetic.h"
#include "formula/operations.h"
#include "formula/raise_power.h"

namespace hillcast {
namespace {

static_assert(kMaxRegisters == kFirstConstantRegister + 1 + kMaxNodes);

// A slot is computed when its code is an operation and it is not on the
// deepest level; every other node keeps the value of its leaf code.
bool IsComputed(const FormulaNode& node, int depth) {
  return node.level < depth && !node.text.empty() && IsOperation(node.text.At(1));
}

// The value a slot with a leaf code receives; x, y, z are not constants.
Extended LeafValue(std::uint8_t code, const std::vector<Extended>& pool) {
  if (code >= 'a' && code <= 'w') {
    const std::size_t k = code - 'a';
    return k < pool.size() ? pool[k] : 0.0L;  // a letter with no literal: 0
  }
  if (const int i = ConstantIndex(code); i != 0) return kAlphabet.ConstantValues[i];
  return 0.0L;
}

std::uint16_t ConstantRegister(Extended real6, std::vector<double>* constants) {
  const auto value = static_cast<double>(real6);  // exact
  const auto found = std::find(constants->begin(), constants->end(), value);
  const auto index = static_cast<std::size_t>(found - constants->begin());
  if (found == constants->end()) constants->push_back(value);
  return static_cast<std::uint16_t>(kFirstConstantRegister + index);
}

OpCode OpCodeOf(std::uint8_t code) {
  switch (code) {
    case '+': return OpCode::kAdd;
    case '-': return OpCode::kSubtract;
    case '*': return OpCode::kMultiply;
    case '/': return OpCode::kDivide;
    case '^': return OpCode::kPower;
    case '[': return OpCode::kSine;
    case '{': return OpCode::kCosine;
    case '<': return OpCode::kTangent;
    case 0xC9: return OpCode::kSquareRoot;
    default: return OpCode::kLogarithm;  // 0xAE, the last operation code
  }
}

// The constant a register holds, or null for x, y, z and computed registers.
const double* ConstantIn(const std::vector<double>& constants, std::uint16_t reg) {
  if (reg < kFirstConstantRegister) return nullptr;  // x, y or z
  const auto index = static_cast<std::size_t>(reg - kFirstConstantRegister);
  return index < constants.size() ? &constants[index] : nullptr;
}

// "^" whose exponent is a positive constant with few factors becomes the
// products themselves: RaisePower then does nothing else.
void SpecializePower(const std::vector<double>& constants, Instruction* in) {
  const double* constant = ConstantIn(constants, in->right);
  if (constant == nullptr) return;
  const Extended exponent = *constant;
  if (!(exponent > 0.0L)) return;
  const std::uint32_t k = PowerCount(exponent);
  if (k > kMaxProductsPower) return;
  in->op = OpCode::kPowerByProducts;
  in->right = static_cast<std::uint16_t>(k);
}

// True when the register holds a constant of at most `bits` significant bits.
bool IsShortConstant(const std::vector<double>& constants, std::uint16_t reg, int bits) {
  const double* constant = ConstantIn(constants, reg);
  if (constant == nullptr) return false;
  int exponent = 0;
  const double scaled = std::ldexp(std::frexp(*constant, &exponent), bits);
  return scaled == std::trunc(scaled);
}

// "*" by a short constant needs no tie test (double_arithmetic.h).
void SpecializeProduct(const std::vector<double>& constants, Instruction* in) {
  constexpr int kBits = double_arithmetic::kShortFactorBits;
  if (IsShortConstant(constants, in->left, kBits) || IsShortConstant(constants, in->right, kBits))
    in->op = OpCode::kMultiplyExact;
}

}  // namespace

FormulaProgram BuildProgram(const std::vector<FormulaNode>& list, int depth,
                            const std::vector<Extended>& pool) {
  FormulaProgram built;
  std::vector<double>& constants = built.Constants;
  constants.assign(1, 0.0);  // register of "@", of missing children, of no tree

  // Registers of the leaves.
  std::vector<std::uint16_t> reg(list.size(), kFirstConstantRegister);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (IsComputed(list[i], depth)) continue;
    const std::uint8_t code = list[i].text.empty() ? kNoNode : list[i].text.At(1);
    if (code == 'x') reg[i] = kRegisterX;
    else if (code == 'y') reg[i] = kRegisterY;
    else if (code == 'z') reg[i] = kRegisterZ;
    else reg[i] = ConstantRegister(LeafValue(code, pool), &constants);
  }

  // The computed nodes, deepest level first; within a level the list already
  // stands left to right.
  std::vector<int> order(list.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return list[a].level > list[b].level; });
  auto next = static_cast<std::uint16_t>(kFirstConstantRegister + constants.size());
  for (const int i : order) {
    if (!IsComputed(list[i], depth)) continue;
    const FormulaNode& node = list[i];
    const auto operand = [&](int child) {
      return child < 0 ? std::uint16_t{kFirstConstantRegister} : reg[child];
    };
    Instruction in{OpCodeOf(node.text.At(1)), operand(node.left), operand(node.right), next};
    if (in.op == OpCode::kPower) SpecializePower(constants, &in);
    if (in.op == OpCode::kMultiply) SpecializeProduct(constants, &in);
    reg[i] = next++;
    built.Program.push_back(in);
  }
  built.ResultRegister = list.empty() ? std::uint16_t{kFirstConstantRegister} : reg[0];
  return built;
}

// Program without its repetitions: an operation on the same operands as an
// earlier one gives its value, and would have failed there first (identical
// subtrees become identical instructions once their operands are renamed).
FormulaSchedule BuildSchedule(const std::vector<Instruction>& program, std::uint16_t result) {
  std::vector<std::uint16_t> same(kMaxRegisters);
  std::iota(same.begin(), same.end(), std::uint16_t{0});
  FormulaSchedule built;
  std::vector<Instruction>& schedule = built.Schedule;
  for (Instruction in : program) {
    in.left = same[in.left];
    if (in.op != OpCode::kPowerByProducts) in.right = same[in.right];
    const auto earlier =
        std::find_if(schedule.begin(), schedule.end(), [&](const Instruction& done) {
          return done.op == in.op && done.left == in.left && done.right == in.right;
        });
    if (earlier != schedule.end()) {
      same[in.target] = earlier->target;
      continue;
    }
    schedule.push_back(in);
  }
  built.Result = same[result];
  return built;
}

}  // namespace hillcast
