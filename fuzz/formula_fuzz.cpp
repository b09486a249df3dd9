// Fuzz target "formula": arbitrary bytes (cut to 255) go through CheckFormula,
// CompileFormula and EvaluateFormula.
//
// For every input:
//   - nothing crashes, leaks or hits undefined behaviour;
//   - a refusal points at a column inside the text (or just behind it);
//   - the compiled program is well formed: registers in range, every operand
//     defined before it is read, TreeCodes sized 2^TreeDepth - 1;
//   - EvaluateFormula gives the same value, or the same failure, as its own
//     program run with the operations written here, and as a plain
//     level-by-level evaluation of TreeCodes (when TreeCodes is kept).
// The same bytes also drive a generator of formulas inside the syntax, and
// the generated formula is checked in the same way.
// For every input, an independent parser of the formula syntax decides
// acceptance, and it must agree with CheckFormula. For an accepted formula:
//   - NodeCount agrees with the nodes of the program, with the slots of
//     TreeCodes that hold a node, and with the independent parser's tree;
//   - TreeDepth, LiteralCount, ConstantPool and every TreeCodes slot agree
//     with that tree, and no compile note is set;
//   - at five points, EvaluateFormula agrees with an evaluation of that tree
//     by operations written here from the operator rules (value bit for bit,
//     or the same failure).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/real6.h"
#include "formula/check_formula.h"
#include "formula/compile_formula.h"
#include "formula/compile_trace.h"
#include "formula/evaluation.h"
#include "formula/evaluator.h"
#include "formula/operations.h"
#include "formula/raise_power.h"
#include "fuzz_check.h"

namespace {

using hillcast::EvalFailure;
using hillcast::Extended;
using hillcast::RoundToReal6;
using hillcast_fuzz::Escaped;

// The compiled formula with what the compiler recorded on the way, under the
// names the checks below read.
struct Compiled : hillcast::CompileTrace {
  hillcast::CompiledFormula formula;
  EvalFailure LiteralFailure = EvalFailure::kNone;
  std::vector<double> Constants;
};

Compiled Compile(std::string_view text) {
  Compiled c;
  c.formula = hillcast::CompileFormula(text, &c);
  c.LiteralFailure = c.formula.literal_failure();
  c.Constants = c.formula.constants();
  return c;
}

constexpr std::size_t kMaxFormula = 255;
constexpr int kMaxLiterals = 23;
constexpr int kMaxKeptTreeDepth = 16;  // TreeCodes is kept up to this depth

std::string Show(Extended v) {
  char text[96];
  std::snprintf(text, sizeof text, "%.21Lg (%La)", v, v);
  return text;
}

std::string Show(EvalFailure f) {
  return std::to_string(static_cast<int>(f)) + " \"" + std::string(hillcast::DescribeFailure(f)) + "\"";
}

bool SameValue(Extended a, Extended b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

// ------------------------------------------------ values and operations

// A six-byte real from its bytes in memory order.
Extended FromReal6Bytes(const std::uint8_t (&b)[6]) {
  if (b[0] == 0) return 0.0L;
  std::uint64_t fraction = 0;
  for (int i = 5; i >= 1; --i) fraction = fraction << 8 | b[i];
  const bool negative = (fraction >> 39) & 1;
  const std::uint64_t significand = (fraction & ((std::uint64_t{1} << 39) - 1)) | (std::uint64_t{1} << 39);
  const Extended v = std::ldexp(static_cast<Extended>(significand), b[0] - 129 - 39);
  return negative ? -v : v;
}

const Extended kPi = FromReal6Bytes({0x82, 0x21, 0xA2, 0xDA, 0x0F, 0x49});
const Extended kE = FromReal6Bytes({0x82, 0x25, 0x58, 0x54, 0xF8, 0x2D});

EvalFailure Stored(Extended v, Extended* out) {
  return RoundToReal6(v, out) ? EvalFailure::kNone : EvalFailure::kResultTooLarge;
}

// Products walked here one by one; a longer walk is left to the library's
// RaisePower (its shortcuts are what a long walk would exercise).
constexpr std::uint32_t kWalkLimit = 1u << 13;

// The power rule costs up to k - 1 products by design. Where |base| lies
// within 2^-9 of 1 (and is not 1) a walk of k products can neither overflow
// nor reach 0 early, so its cost is of the order of k; such powers share a
// budget per point, and a point that would exceed it is not evaluated (the
// fuzzer would otherwise report the designed cost as a timeout).
constexpr std::uint64_t kSlowPowerBudget = std::uint64_t{1} << 19;
std::uint64_t* g_power_budget = nullptr;  // set while a point is priced
bool g_power_budget_exceeded = false;

bool ChargeSlowPower(Extended base, std::uint32_t k) {
  const Extended m = std::fabs(base);
  if (g_power_budget == nullptr || k <= 1 || m == 1.0L || !(std::fabs(m - 1.0L) < 0x1p-9L)) return true;
  if (k > *g_power_budget) {
    g_power_budget_exceeded = true;
    return false;
  }
  *g_power_budget -= k;
  return true;
}

// The power rule: k = |trunc(exponent)| (2^31 for a magnitude of 2^31 or more),
// k - 1 products each stored, then 1 / acc, 1 or acc by the sign of exponent.
EvalFailure Power(Extended base, Extended exponent, Extended* out) {
  std::uint32_t k = std::uint32_t{1} << 31;
  if (std::fabs(exponent) < 0x1p31L) {
    const long long n = static_cast<long long>(std::trunc(exponent));
    k = static_cast<std::uint32_t>(n < 0 ? -n : n);
  }
  if (!ChargeSlowPower(base, k)) return EvalFailure::kNone;  // not evaluated: the caller skips the point
  Extended acc = base;
  if (k > 1) {
    for (std::uint32_t i = 0; i < k - 1; ++i) {
      if (i == kWalkLimit) return hillcast::RaisePower(base, exponent, out);
      Extended next;
      if (!RoundToReal6(acc * base, &next)) return EvalFailure::kResultTooLarge;
      if (next == 0.0L) {
        acc = 0.0L;
        break;
      }
      // Rounding is symmetric, so the magnitudes follow m := R(m * |base|);
      // once a magnitude repeats it stays, and only the sign still moves.
      if (std::fabs(next) == std::fabs(acc)) {
        const bool negative = base < 0.0L && k % 2 == 1;
        acc = negative ? -std::fabs(next) : std::fabs(next);
        break;
      }
      acc = next;
    }
  }
  if (exponent < 0.0L) {
    if (acc == 0.0L) return EvalFailure::kNegativeExponentOfZero;
    return Stored(1.0L / acc, out);
  }
  *out = exponent == 0.0L ? 1.0L : acc;
  return EvalFailure::kNone;
}

constexpr std::uint8_t kSqrtCode = 0xC9;
constexpr std::uint8_t kLnCode = 0xAE;

bool IsOperationCode(std::uint8_t c) {
  return c == '+' || c == '-' || c == '*' || c == '/' || c == '^' || c == '[' || c == '{' || c == '<' ||
         c == kSqrtCode || c == kLnCode;
}

EvalFailure Operation(std::uint8_t code, Extended l, Extended r, Extended* out) {
  constexpr Extended kAngleLimit = 0x1p63L;
  switch (code) {
    case '+': return Stored(l + r, out);
    case '-': return Stored(l - r, out);
    case '*': return Stored(l * r, out);
    case '/':
      if (r == 0.0L) return EvalFailure::kDivisionByZero;
      return Stored(l / r, out);
    case '^': return Power(l, r, out);
    case '[':
      if (!(std::fabs(l) < kAngleLimit)) return EvalFailure::kAngleTooLarge;
      return Stored(sinl(l), out);
    case '{':
      if (!(std::fabs(l) < kAngleLimit)) return EvalFailure::kAngleTooLarge;
      return Stored(cosl(l), out);
    case '<':
      if (!(std::fabs(l) < kAngleLimit)) return EvalFailure::kAngleTooLarge;
      return Stored(sinl(l) / cosl(l), out);
    case kSqrtCode:
      if (l < 0.0L) return EvalFailure::kSquareRootOfNegative;
      return Stored(sqrtl(l), out);
    case kLnCode:
      if (!(l > 0.0L)) return EvalFailure::kLogarithmOfNonPositive;
      return Stored(logl(l), out);
    default: std::abort();
  }
}

// ------------------------------------ the program, run with the operations above

// What an instruction of the program computes, as the tree code of the node
// it stands for; kByProducts for "^" whose count of factors stands in `right`;
// 0 for an operation this target does not know. The specialised operations
// are looked up by name, so the target builds with or without them.
constexpr std::uint8_t kByProducts = 1;

template <typename Op>
std::uint8_t NodeCodeOf(Op op) {
  switch (op) {
    case Op::kAdd: return '+';
    case Op::kSubtract: return '-';
    case Op::kMultiply: return '*';
    case Op::kDivide: return '/';
    case Op::kPower: return '^';
    case Op::kSine: return '[';
    case Op::kCosine: return '{';
    case Op::kTangent: return '<';
    case Op::kSquareRoot: return kSqrtCode;
    case Op::kLogarithm: return kLnCode;
    default: break;
  }
  if constexpr (requires { Op::kPowerByProducts; }) {
    if (op == Op::kPowerByProducts) return kByProducts;
  }
  if constexpr (requires { Op::kMultiplyExact; }) {
    if (op == Op::kMultiplyExact) return '*';
  }
  return 0;
}

bool IsFunctionCode(std::uint8_t c) { return c == '[' || c == '{' || c == '<' || c == kSqrtCode || c == kLnCode; }

// The value of a program constant, held as a real or taken apart as
// sign * m * 2^e.
template <typename Constant>
Extended ConstantValue(const Constant& c) {
  if constexpr (std::is_convertible_v<Constant, Extended>) {
    return static_cast<Extended>(c);
  } else {
    const Extended v = std::ldexp(static_cast<Extended>(c.m), c.e);
    return c.negative ? -v : v;
  }
}

// Runs the compiled program with the reference operations. Returns false,
// evaluating nothing more, when the point's slow powers exceed the budget.
bool PriceAndEvaluateProgram(const Compiled& f, Extended x, Extended y, Extended z, EvalFailure* failure,
                             Extended* out) {
  std::uint64_t budget = kSlowPowerBudget;
  g_power_budget = &budget;
  g_power_budget_exceeded = false;
  *failure = f.LiteralFailure;
  std::vector<Extended> reg(hillcast::kFirstConstantRegister + f.Constants.size() + f.Program.size(), 0.0L);
  if (*failure == EvalFailure::kNone) {
    reg[hillcast::kRegisterX] = x;
    reg[hillcast::kRegisterY] = y;
    reg[hillcast::kRegisterZ] = z;
    for (std::size_t i = 0; i < f.Constants.size(); ++i)
      reg[hillcast::kFirstConstantRegister + i] = ConstantValue(f.Constants[i]);
    for (const hillcast::Instruction& in : f.Program) {
      const std::uint8_t code = NodeCodeOf(in.op);
      if (code == kByProducts) {
        // "^" with a positive constant exponent whose count of factors is in.right.
        const Extended exponent = std::max<Extended>(in.right, 1);
        *failure = Power(reg[in.left], exponent, &reg[in.target]);
      } else {
        *failure = Operation(code, reg[in.left], reg[in.right], &reg[in.target]);
      }
      if (g_power_budget_exceeded || *failure != EvalFailure::kNone) break;
    }
    if (*failure == EvalFailure::kNone) *out = reg[f.ResultRegister];
  }
  g_power_budget = nullptr;
  return !g_power_budget_exceeded;
}

// ------------------------------------ TreeCodes, evaluated level by level

EvalFailure EvaluateTreeArray(const Compiled& f, Extended x, Extended y, Extended z, Extended* out) {
  if (f.LiteralFailure != EvalFailure::kNone) return f.LiteralFailure;
  const std::vector<std::uint8_t>& codes = f.TreeCodes;
  static std::vector<Extended> values;  // up to 2^16 - 1 slots: kept between calls
  values.assign(codes.size(), 0.0L);
  for (std::size_t k = 0; k < codes.size(); ++k) {
    const std::uint8_t c = codes[k];
    if (c >= 'a' && c <= 'w') {
      const std::size_t i = c - 'a';
      values[k] = i < f.ConstantPool.size() ? f.ConstantPool[i] : 0.0L;  // no such literal: 0
    } else if (c == 'x') {
      values[k] = x;
    } else if (c == 'y') {
      values[k] = y;
    } else if (c == 'z') {
      values[k] = z;
    } else if (c == 'P') {
      values[k] = kPi;
    } else if (c == 'E') {
      values[k] = kE;
    }
  }
  for (int level = f.TreeDepth - 1; level >= 1; --level) {
    const std::size_t first = (std::size_t{1} << (level - 1)) - 1;
    for (std::size_t k = first; k < 2 * first + 1; ++k) {
      if (!IsOperationCode(codes[k])) continue;
      const EvalFailure failure = Operation(codes[k], values[2 * k + 1], values[2 * k + 2], &values[k]);
      if (failure != EvalFailure::kNone) return failure;
    }
  }
  *out = codes.empty() ? 0.0L : values[0];
  return EvalFailure::kNone;
}

// ------------------------------------------ the syntax, parsed independently

struct Token {
  enum Kind { kNumber, kLeaf, kFunction, kOpen, kClose, kOperator } kind;
  std::uint8_t code = 0;  // leaf letter, open code of a function, operator character
  int literal = -1;       // index of a number, from 0
  Extended value = 0.0L;  // of a number, stored as Real6
};

struct Function {
  std::string_view name;
  std::uint8_t open;
};
constexpr Function kFunctions[] = {{"sin", '['}, {"cos", '{'}, {"tan", '<'}, {"sqrt", kSqrtCode}, {"ln", kLnCode}};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The tokens of a formula inside the syntax, or nothing.
std::optional<std::vector<Token>> Tokenize(std::string_view s) {
  std::vector<Token> tokens;
  int literals = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == ' ') {
      ++i;
    } else if (IsDigit(c) || c == '.') {
      std::size_t j = i;
      int points = 0;
      for (; j < s.size() && (IsDigit(s[j]) || s[j] == '.'); ++j) points += s[j] == '.';
      if (points > 1 || literals == kMaxLiterals) return std::nullopt;
      const std::string digits(s.substr(i, j - i));
      const Extended read = digits == "." ? 0.0L : std::strtold(digits.c_str(), nullptr);
      Token t{Token::kNumber};
      if (!RoundToReal6(read, &t.value)) return std::nullopt;  // too large for Real6
      t.literal = literals++;
      tokens.push_back(t);
      i = j;
    } else if (c == 'x' || c == 'y' || c == 'z' || c == 'P' || c == 'E') {
      tokens.push_back(Token{Token::kLeaf, static_cast<std::uint8_t>(c)});
      ++i;
    } else if (c == '(' || c == ')') {
      tokens.push_back(Token{c == '(' ? Token::kOpen : Token::kClose});
      ++i;
    } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '^') {
      tokens.push_back(Token{Token::kOperator, static_cast<std::uint8_t>(c)});
      ++i;
    } else {
      const Function* call = nullptr;
      for (const Function& f : kFunctions) {
        if (s.substr(i, f.name.size()) == f.name && i + f.name.size() < s.size() && s[i + f.name.size()] == '(')
          call = &f;
      }
      if (call == nullptr) return std::nullopt;
      tokens.push_back(Token{Token::kFunction, call->open});
      i += call->name.size();  // the "(" follows as the next token
    }
  }
  return tokens;
}

// expression := ["-"] operand { operator operand }
// operand    := number | leaf | function "(" expression ")" | "(" expression ")"
// where a parenthesised group may not hold a lone number or leaf.
class Grammar {
 public:
  explicit Grammar(const std::vector<Token>& tokens) : t_(tokens) {}
  bool Formula() {
    bool lone = false;
    return Expression(&lone) && i_ == t_.size();
  }

 private:
  bool Is(Token::Kind kind) const { return i_ < t_.size() && t_[i_].kind == kind; }
  bool Expression(bool* lone) {
    bool unary = false;
    if (Is(Token::kOperator)) {
      if (t_[i_].code != '-') return false;
      unary = true;
      ++i_;
    }
    bool operand_lone = false;
    if (!Operand(&operand_lone)) return false;
    int operators = 0;
    while (Is(Token::kOperator)) {
      ++i_;
      ++operators;
      if (!Operand(&operand_lone)) return false;
    }
    *lone = !unary && operators == 0 && operand_lone;
    return true;
  }
  bool Operand(bool* lone) {
    if (i_ >= t_.size()) return false;
    const Token& token = t_[i_++];
    *lone = token.kind == Token::kNumber || token.kind == Token::kLeaf;
    bool inner_lone = false;
    switch (token.kind) {
      case Token::kNumber:
      case Token::kLeaf: return true;
      case Token::kFunction:
        ++i_;  // its "("
        if (!Expression(&inner_lone) || !Is(Token::kClose)) return false;
        ++i_;
        return true;
      case Token::kOpen:
        if (!Expression(&inner_lone) || !Is(Token::kClose)) return false;
        ++i_;
        return !inner_lone;
      default: return false;
    }
  }

  const std::vector<Token>& t_;
  std::size_t i_ = 0;
};

// The tree by the binding rules: a text is cut at the operator of the lowest
// rank outside all brackets, the leftmost of equal ranks; an empty left side
// is the constant 0; a call applies its function to its argument; enclosing
// parentheses fall away. Nodes are numbered breadth first, so within a level
// they stand left to right.
struct Node {
  int level;
  std::uint64_t position;
  std::uint8_t code;
  Extended value;  // of a leaf with a fixed value (number, P, E, 0)
  int left = -1;
  int right = -1;
};

int Rank(std::uint8_t op) {
  switch (op) {
    case '+': return 1;
    case '-': return 2;
    case '*': return 3;
    case '/': return 4;
    default: return 5;
  }
}

std::vector<Node> BuildTree(const std::vector<Token>& t) {
  struct Range {
    std::size_t a, b;
  };
  std::vector<Node> nodes;
  std::vector<Range> ranges;
  auto add = [&](int level, std::uint64_t position, Range r) {
    nodes.push_back(Node{level, position, '0', 0.0L});
    ranges.push_back(r);
    return static_cast<int>(nodes.size() - 1);
  };
  add(1, 1, {0, t.size()});
  for (std::size_t q = 0; q < nodes.size(); ++q) {
    auto [a, b] = ranges[q];
    if (a == b) continue;  // the 0 in front of a leading minus
    for (;;) {
      std::size_t cut = b;
      int depth = 0;
      for (std::size_t i = a; i < b; ++i) {
        if (depth == 0 && t[i].kind == Token::kOperator && (cut == b || Rank(t[i].code) < Rank(t[cut].code))) cut = i;
        depth += t[i].kind == Token::kOpen ? 1 : t[i].kind == Token::kClose ? -1 : 0;
      }
      const int level = nodes[q].level + 1;
      const std::uint64_t position = nodes[q].position;
      if (cut != b) {
        nodes[q].code = t[cut].code;
        const int left = add(level, 2 * position - 1, {a, cut});  // empty: the 0
        const int right = add(level, 2 * position, {cut + 1, b});
        nodes[q].left = left;
        nodes[q].right = right;
      } else if (b - a == 1) {
        const Token& leaf = t[a];
        if (leaf.kind == Token::kNumber) {
          nodes[q].code = static_cast<std::uint8_t>('a' + leaf.literal);
          nodes[q].value = leaf.value;
        } else {
          nodes[q].code = leaf.code;
          nodes[q].value = leaf.code == 'P' ? kPi : leaf.code == 'E' ? kE : 0.0L;
        }
      } else if (t[a].kind == Token::kFunction) {
        nodes[q].code = t[a].code;
        nodes[q].left = add(level, 2 * position - 1, {a + 2, b - 1});
      } else {  // "(" ... ")" around the whole range
        ++a;
        --b;
        continue;
      }
      break;
    }
  }
  return nodes;
}

EvalFailure EvaluateTree(const std::vector<Node>& nodes, Extended x, Extended y, Extended z, Extended* out) {
  std::vector<Extended> values(nodes.size());
  std::vector<int> order(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    order[i] = static_cast<int>(i);
    const std::uint8_t c = nodes[i].code;
    values[i] = c == 'x' ? x : c == 'y' ? y : c == 'z' ? z : nodes[i].value;
  }
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return nodes[a].level > nodes[b].level; });
  for (const int i : order) {
    const Node& n = nodes[i];
    if (n.left < 0) continue;  // a leaf
    const Extended l = values[n.left];
    const Extended r = n.right >= 0 ? values[n.right] : 0.0L;
    if (const EvalFailure f = Operation(n.code, l, r, &values[i]); f != EvalFailure::kNone) return f;
  }
  *out = values[0];
  return EvalFailure::kNone;
}

// -------------------------------------------------------------- checks

struct Point {
  Extended x, y, z;
};
constexpr Point kPoints[] = {{0, 0, 0}, {1, 0, -1}, {0.5L, 0, 2.5L}, {-3, 0, 1e10L}, {1.5L, 2, -0.25L}};

std::string Where(std::string_view formula, const Point& p) {
  return "formula " + Escaped(formula) + " at (" + Show(p.x) + ", " + Show(p.y) + ", " + Show(p.z) + ")";
}

void CheckProgramShape(std::string_view formula, const Compiled& f) {
  const std::string in = "formula " + Escaped(formula);
  FUZZ_CHECK(!f.Constants.empty() && ConstantValue(f.Constants[0]) == 0.0L, in + ": Constants[0] must be 0");
  const std::size_t registers = hillcast::kFirstConstantRegister + f.Constants.size() + f.Program.size();
  FUZZ_CHECK(registers <= static_cast<std::size_t>(hillcast::kMaxRegisters),
             in + ": " + std::to_string(registers) + " registers");
  std::size_t next = hillcast::kFirstConstantRegister + f.Constants.size();
  for (std::size_t i = 0; i < f.Program.size(); ++i) {
    const hillcast::Instruction& in_i = f.Program[i];
    const bool products = NodeCodeOf(in_i.op) == kByProducts;
    FUZZ_CHECK(NodeCodeOf(in_i.op) != 0, in + ": instruction " + std::to_string(i) + " has operation " +
                                             std::to_string(static_cast<int>(in_i.op)) +
                                             ", unknown here (a new one? teach NodeCodeOf)");
    FUZZ_CHECK(in_i.target == next, in + ": instruction " + std::to_string(i) + " writes register " +
                                        std::to_string(in_i.target) + ", expected " + std::to_string(next));
    FUZZ_CHECK(
        in_i.left < in_i.target && (products ? in_i.right <= hillcast::kMaxProductsPower : in_i.right < in_i.target),
        in + ": instruction " + std::to_string(i) + " reads a register not yet computed");
    ++next;
  }
  FUZZ_CHECK(f.ResultRegister < registers, in + ": result register " + std::to_string(f.ResultRegister));
  if (f.TreeDepth >= 1 && f.TreeDepth <= kMaxKeptTreeDepth) {
    FUZZ_CHECK(f.TreeCodes.size() == (std::size_t{1} << f.TreeDepth) - 1,
               in + ": TreeCodes has " + std::to_string(f.TreeCodes.size()) + " slots for depth " +
                   std::to_string(f.TreeDepth));
  } else {
    FUZZ_CHECK(f.TreeDepth >= 0 && f.TreeCodes.empty(), in + ": depth " + std::to_string(f.TreeDepth) + " with " +
                                                            std::to_string(f.TreeCodes.size()) + " slots");
  }
}

void CheckEvaluation(std::string_view formula, const Compiled& f, const std::vector<Node>* tree) {
  for (const Point& p : kPoints) {
    EvalFailure program_failure;
    Extended program_value = 0.0L;
    if (!PriceAndEvaluateProgram(f, p.x, p.y, p.z, &program_failure, &program_value)) continue;
    Extended got = -1234.5L;
    const EvalFailure failure = hillcast::EvaluateFormula(f.formula, p.x, p.y, p.z, &got);
    FUZZ_CHECK(failure == program_failure && (failure != EvalFailure::kNone || SameValue(got, program_value)),
               Where(formula, p) + ": EvaluateFormula gives " + Show(failure) + " / " + Show(got) +
                   ", its program run with the reference operations gives " + Show(program_failure) + " / " +
                   Show(program_value));
    Extended again = -1234.5L;
    FUZZ_CHECK(hillcast::EvaluateFormula(f.formula, p.x, p.y, p.z, &again) == failure && SameValue(got, again),
               Where(formula, p) + ": two evaluations differ");
    if (failure == EvalFailure::kNone) {
      Extended stored;
      FUZZ_CHECK(RoundToReal6(got, &stored) && SameValue(stored, got),
                 Where(formula, p) + ": result " + Show(got) + " is not a Real6 value");
    } else {
      FUZZ_CHECK(got == -1234.5L, Where(formula, p) + ": a failed evaluation wrote its result");
    }
    if (!f.TreeCodes.empty() || f.TreeDepth == 0) {
      Extended want = 0.0L;
      const EvalFailure want_failure = EvaluateTreeArray(f, p.x, p.y, p.z, &want);
      FUZZ_CHECK(failure == want_failure && (failure != EvalFailure::kNone || SameValue(got, want)),
                 Where(formula, p) + ": EvaluateFormula gives " + Show(failure) + " / " + Show(got) +
                     ", TreeCodes level by level give " + Show(want_failure) + " / " + Show(want));
    }
    if (tree != nullptr) {
      Extended want = 0.0L;
      const EvalFailure want_failure = EvaluateTree(*tree, p.x, p.y, p.z, &want);
      FUZZ_CHECK(failure == want_failure && (failure != EvalFailure::kNone || SameValue(got, want)),
                 Where(formula, p) + ": EvaluateFormula gives " + Show(failure) + " / " + Show(got) +
                     ", the reference tree gives " + Show(want_failure) + " / " + Show(want));
    }
  }
}

void CheckAgainstTree(std::string_view formula, const Compiled& f, const std::vector<Token>& tokens,
                      const std::vector<Node>& tree) {
  const std::string in = "accepted formula " + Escaped(formula);
  FUZZ_CHECK(!f.ParenthesesUnbalanced && !f.LiteralUnconverted && f.LiteralFailure == EvalFailure::kNone,
             in + ": a compile note is set");
  std::vector<Extended> literals;
  for (const Token& t : tokens)
    if (t.kind == Token::kNumber) literals.push_back(t.value);
  FUZZ_CHECK(f.LiteralCount == literals.size() && f.ConstantPool.size() == literals.size(),
             in + ": LiteralCount " + std::to_string(f.LiteralCount) + ", pool " +
                 std::to_string(f.ConstantPool.size()) + ", expected " + std::to_string(literals.size()));
  for (std::size_t i = 0; i < literals.size(); ++i) {
    FUZZ_CHECK(SameValue(f.ConstantPool[i], literals[i]), in + ": ConstantPool[" + std::to_string(i) + "] is " +
                                                              Show(f.ConstantPool[i]) + ", expected " +
                                                              Show(literals[i]));
  }

  // Node count: CountNodes, the program, the tree array and the tree agree.
  const int nodes = static_cast<int>(tree.size());
  FUZZ_CHECK(f.NodeCount == nodes,
             in + ": NodeCount " + std::to_string(f.NodeCount) + ", the tree has " + std::to_string(nodes) + " nodes");
  int binary = 0;
  int functions = 0;
  for (const hillcast::Instruction& i : f.Program) {
    (IsFunctionCode(NodeCodeOf(i.op)) ? functions : binary) += 1;
  }
  FUZZ_CHECK(2 * binary + functions + 1 == f.NodeCount,
             in + ": " + std::to_string(binary) + " operators and " + std::to_string(functions) +
                 " functions in the program cannot make " + std::to_string(f.NodeCount) + " nodes");
  int depth = 0;
  for (const Node& n : tree) depth = std::max(depth, n.level);
  FUZZ_CHECK(f.TreeDepth == depth,
             in + ": TreeDepth " + std::to_string(f.TreeDepth) + ", expected " + std::to_string(depth));
  if (depth <= kMaxKeptTreeDepth) {
    std::vector<std::uint8_t> slots((std::size_t{1} << depth) - 1, '@');
    for (const Node& n : tree) slots[(std::size_t{1} << (n.level - 1)) - 1 + n.position - 1] = n.code;
    const auto used = std::count_if(f.TreeCodes.begin(), f.TreeCodes.end(), [](std::uint8_t c) { return c != '@'; });
    FUZZ_CHECK(used == f.NodeCount, in + ": " + std::to_string(used) + " TreeCodes slots hold a node, NodeCount " +
                                        std::to_string(f.NodeCount));
    for (std::size_t k = 0; k < slots.size(); ++k) {
      FUZZ_CHECK(f.TreeCodes[k] == slots[k], in + ": TreeCodes[" + std::to_string(k) + "] is " +
                                                 Escaped(std::string(1, static_cast<char>(f.TreeCodes[k]))) +
                                                 ", expected " + Escaped(std::string(1, static_cast<char>(slots[k]))));
    }
  }
}

void CheckFormulaText(std::string_view formula) {
  const std::optional<hillcast::FormulaProblem> problem = hillcast::CheckFormula(formula);
  if (problem) {
    FUZZ_CHECK(
        !problem->message.empty() && problem->column >= 1 && problem->column <= static_cast<int>(formula.size()) + 1,
        "formula " + Escaped(formula) + ": problem \"" + problem->message + "\" at column " +
            std::to_string(problem->column));
  }
  const Compiled compiled = Compile(formula);
  CheckProgramShape(formula, compiled);

  const std::optional<std::vector<Token>> tokens = Tokenize(formula);
  const bool inside_syntax = tokens && Grammar(*tokens).Formula();
  FUZZ_CHECK(
      inside_syntax == !problem,
      "formula " + Escaped(formula) +
          (problem ? " is refused (\"" + problem->message + "\" at column " + std::to_string(problem->column) + ")"
                   : std::string(" is accepted")) +
          ", but the reference syntax " + (inside_syntax ? "accepts" : "refuses") + " it");
  if (inside_syntax) {
    const std::vector<Node> tree = BuildTree(*tokens);
    CheckAgainstTree(formula, compiled, *tokens, tree);
    CheckEvaluation(formula, compiled, &tree);
  } else {
    CheckEvaluation(formula, compiled, nullptr);
  }
}

// ------------------------------------ formulas inside the syntax, from bytes

// Random bytes rarely spell a long formula inside the syntax, so the same
// bytes also drive a generator of such formulas: numbers (from a table of
// telling values or digit by digit), variables, constants, the five
// functions, groups, leading minus signs and blanks.
class FormulaGenerator {
 public:
  FormulaGenerator(const std::uint8_t* data, std::size_t size, int max_depth)
      : data_(data), size_(size), max_depth_(max_depth) {}

  std::string Run() {
    Expression(0, false);
    return out_;
  }
  int literals() const { return literals_; }

 private:
  unsigned Next() { return i_ < size_ ? data_[i_++] : 0u; }
  void Blank() {
    if (Next() % 5 == 0) out_ += ' ';
  }
  // An expression; `not_lone` asks for one that is not a single number or leaf.
  void Expression(int depth, bool not_lone) {
    const unsigned shape = Next();
    bool unary = shape % 6 == 0;
    unsigned operators = depth >= max_depth_ || out_.size() > kMaxFormula ? 0 : (shape >> 3) % 4;
    if (not_lone && !unary && operators == 0) operators = 1;
    if (unary) out_ += '-';
    Blank();
    Operand(depth);
    for (unsigned k = 0; k < operators; ++k) {
      Blank();
      out_ += "+-*/^"[Next() % 5];
      Blank();
      Operand(depth);
    }
  }
  void Operand(int depth) {
    static constexpr const char* kNumbers[] = {"0",
                                               "1",
                                               "2",
                                               "3",
                                               "0.5",
                                               ".5",
                                               "5.",
                                               ".",
                                               "10",
                                               "1.5",
                                               "0.1",
                                               "100",
                                               "1000000",
                                               "65536",
                                               "2147483647",
                                               "2147483648",
                                               "4294967296",
                                               "1.0000001",
                                               "0.9999999",
                                               "1.00000000001",
                                               "38",
                                               "39",
                                               "128",
                                               "3.14159265358979",
                                               "100000000000000000000000000000000000000",
                                               "25",
                                               "7"};
    static constexpr const char* kNames[] = {"sin(", "cos(", "tan(", "sqrt(", "ln("};
    const unsigned choice = depth >= max_depth_ || out_.size() > kMaxFormula ? Next() % 3 : Next() % 9;
    switch (choice) {
      case 0: {  // a number
        if (literals_ == kMaxLiterals) {
          out_ += 'x';
          break;
        }
        ++literals_;
        const unsigned pick = Next();
        if (pick < 200) {
          out_ += kNumbers[pick % (sizeof kNumbers / sizeof *kNumbers)];
        } else {
          const unsigned digits = 1 + Next() % 12;
          for (unsigned k = 0; k < digits; ++k) out_ += static_cast<char>('0' + Next() % 10);
          if (Next() % 2 == 0) out_.insert(out_.size() - Next() % (digits + 1), 1, '.');
        }
        break;
      }
      case 1: out_ += "xz"[Next() % 2]; break;
      case 2: out_ += "yPE"[Next() % 3]; break;
      case 3:
      case 4:
      case 5:
        out_ += kNames[Next() % 5];
        Expression(depth + 1, false);
        Blank();
        out_ += ')';
        break;
      default:
        out_ += '(';
        if (Next() % 4 == 0) {  // a redundant pair
          out_ += '(';
          Expression(depth + 1, true);
          out_ += ')';
        } else {
          Expression(depth + 1, true);
        }
        Blank();
        out_ += ')';
        break;
    }
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t i_ = 0;
  int max_depth_;
  int literals_ = 0;
  std::string out_;
};

// A formula inside the syntax from the bytes, at most 255 characters.
std::string GeneratedFormula(const std::uint8_t* data, std::size_t size) {
  for (int depth = 6;; --depth) {
    FormulaGenerator generator(data, size, depth);
    std::string formula = generator.Run();
    if (formula.size() <= kMaxFormula) return formula;
  }
}

// The reference itself, on cases whose outcome is known.
void SelfTest() {
  struct Syntax {
    const char* formula;
    bool inside;
  };
  const Syntax syntax[] = {
      {"2*sin(x)+z^2", true}, {"-x^2", true},  {"sin(-x)", true}, {"((x+1))", true},  {"(sin(x))", true},
      {" 2 * x ", true},      {".", true},     {"5.", true},      {"E^(-z)", true},   {"(x)", false},
      {"sin((x))", false},    {"x*-y", false}, {"+x", false},     {"--x", false},     {"2x", false},
      {"sin (x)", false},     {"1e5", false},  {"SIN(x)", false}, {"1.2.3*x", false}, {"   ", false},
      {"x+", false},          {"()", false},   {"sin()", false},  {"x)", false},      {"(x+1", false},
      {"1 2", false},         {"1e39", false}, {"x^-2", false},
  };
  for (const Syntax& s : syntax) {
    const auto tokens = Tokenize(s.formula);
    const bool inside = tokens && Grammar(*tokens).Formula();
    FUZZ_CHECK(inside == s.inside, std::string("reference syntax on ") + s.formula);
  }
  const auto tokens = Tokenize("1.5*cos(x/2)+E^(-z)");
  const std::vector<Node> tree = BuildTree(*tokens);
  std::string slots(31, '@');
  for (const Node& n : tree) slots[(std::size_t{1} << (n.level - 1)) - 1 + n.position - 1] = static_cast<char>(n.code);
  FUZZ_CHECK(slots == "+*^a{E-@@/@@@0z@@@@xb@@@@@@@@@@", "reference tree: " + slots);
  Extended v = 0.0L;
  FUZZ_CHECK(EvaluateTree(BuildTree(*Tokenize("2*sin(x)+z^2")), 1, 0, 3, &v) == EvalFailure::kNone &&
                 std::fabs(v - 10.682941969615793L) < 1e-9L,
             "reference value " + Show(v));
  struct PowerCase {
    Extended base, exponent;
    EvalFailure failure;
    Extended value;
  };
  const PowerCase powers[] = {
      {2, 10, EvalFailure::kNone, 1024},
      {2, -2, EvalFailure::kNone, 0.25L},
      {0, 0, EvalFailure::kNone, 1},
      {2, 0.5L, EvalFailure::kNone, 2},
      {2, -0.5L, EvalFailure::kNone, 0.5L},
      {-2, 3, EvalFailure::kNone, -8},
      {-1, 1e6L, EvalFailure::kNone, 1},
      {-1, 1e6L + 1, EvalFailure::kNone, -1},
      {0, -1, EvalFailure::kNegativeExponentOfZero, 0},
      {0.5L, -200, EvalFailure::kNegativeExponentOfZero, 0},
      {10, 39, EvalFailure::kResultTooLarge, 0},
      {10, -39, EvalFailure::kResultTooLarge, 0},
  };
  for (const PowerCase& c : powers) {
    Extended r = 0.0L;
    const EvalFailure f = Power(c.base, c.exponent, &r);
    FUZZ_CHECK(f == c.failure && (f != EvalFailure::kNone || r == c.value),
               "reference power " + Show(c.base) + " ^ " + Show(c.exponent) + " gives " + Show(f) + " / " + Show(r));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SelfTest();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckFormulaText(std::string_view(reinterpret_cast<const char*>(data), std::min(size, kMaxFormula)));
  const std::string generated = GeneratedFormula(data, size);
  static const bool show = std::getenv("FUZZ_SHOW_GENERATED") != nullptr;
  if (show) std::fprintf(stderr, "generated: %s\n", Escaped(generated).c_str());
  const auto tokens = Tokenize(generated);
  FUZZ_CHECK(tokens && Grammar(*tokens).Formula(), "the generator left the syntax: " + Escaped(generated));
  CheckFormulaText(generated);
  return 0;
}
