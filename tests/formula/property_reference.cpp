// The reference reading of a formula: a recursive-descent parser with one rule
// per operator rank, and a tree walk that rounds every node to Real6.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "property_support.h"

namespace hillcast::property {

// Turns formula text into a flat vector of nodes, then computes its value at a point in one pass
// over that vector. Run descends through Rank, Primary, Function and Number; a node is appended
// after its operands and its index is handed back, so children precede parents. Reference::depth
// and Evaluate depend on that order and need no recursion. While parsing, the first failure sets
// failed_ and unwinds as -1; while evaluating, the first node without a value ends the pass with
// its Outcome.
class ReferenceParser {
 public:
  explicit ReferenceParser(std::string_view text) : text_(text) {}

  std::optional<Reference> Run() {
    const int root = Rank(0, true);
    SkipBlanks();
    // Text left over after a complete formula is refused here: "2x" reads the number 2, then stops
    // at x with pos_ = 1 of 2.
    if (failed_ || root < 0 || pos_ != text_.size()) return std::nullopt;
    out_.root_ = root;
    return std::move(out_);
  }

 private:
  static constexpr std::string_view kRanks = "+-*/^";

  void SkipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  bool Accept(char c) {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  int Add(char code, int left, int right, Extended literal = 0) {
    out_.nodes_.push_back(Reference::Node{code, left, right, literal});
    return static_cast<int>(out_.nodes_.size()) - 1;
  }

  // rank r: operand_{r+1} (op_r rank_r)?  -- the leftmost op_r is the cut.
  // At a group start, rank 1 ("-") may have an empty left operand: 0.
  int Rank(std::size_t r, bool group_start) {
    if (r == kRanks.size()) return Primary();
    int left = -1;
    SkipBlanks();
    // Only the first operand of the whole text or of a bracket may be missing, so "-x-y" becomes
    // 0-(x-y) and "-x+y" becomes (0-x)+y, while "2*-x" fails in Primary.
    const bool unary = r == 1 && group_start && pos_ < text_.size() && text_[pos_] == '-';
    left = unary ? Add('0', -1, -1) : Rank(r + 1, group_start);
    if (failed_) return -1;
    if (!Accept(kRanks[r])) return left;
    // Recursing at the same rank groups from the right: "8-3-2" gives 8-(3-2) = 7.
    const int right = Rank(r, false);
    if (failed_) return -1;
    return Add(kRanks[r], left, right);
  }

  int Fail() {
    failed_ = true;
    return -1;
  }

  int Primary() {
    SkipBlanks();
    if (pos_ >= text_.size()) return Fail();
    const char c = text_[pos_];
    if ((c >= '0' && c <= '9') || c == '.') return Number();
    if (c == 'x' || c == 'y' || c == 'z' || c == 'P' || c == 'E') {
      ++pos_;
      return Add(c, -1, -1);
    }
    if (c == '(') {
      ++pos_;
      return Closed(Rank(0, true));
    }
    return Function();
  }

  int Closed(int inner) {
    if (failed_ || !Accept(')')) return Fail();
    return inner;
  }

  int Function() {
    static constexpr std::string_view kNames[] = {"sin", "cos", "tan", "sqrt", "ln"};
    static constexpr char kCodes[] = {'S', 'C', 'T', 'Q', 'L'};
    for (int i = 0; i < 5; ++i) {
      const std::string_view name = kNames[i];
      // The bracket must follow the name directly, so "sin (x)" fails. substr stops at the end of
      // the text, which makes a short remainder a plain mismatch.
      if (text_.substr(pos_, name.size() + 1) != std::string(name) + "(") continue;
      pos_ += name.size() + 1;
      const int argument = Closed(Rank(0, true));
      return failed_ ? -1 : Add(kCodes[i], argument, -1);
    }
    return Fail();
  }

  int Number() {
    const std::size_t begin = pos_;
    int points = 0;
    while (pos_ < text_.size() &&
           ((text_[pos_] >= '0' && text_[pos_] <= '9') || text_[pos_] == '.')) {
      points += text_[pos_] == '.';
      ++pos_;
    }
    if (points > 1) return Fail();
    const std::string digits(text_.substr(begin, pos_ - begin));
    // strtold needs a terminated string, hence the copy. A lone "." counts as 0.
    const Extended read = digits == "." ? 0.0L : std::strtold(digits.c_str(), nullptr);
    Extended stored = 0;
    if (!RoundToReal6(read, &stored)) return Fail();
    return Add('#', -1, -1, stored);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  bool failed_ = false;
  Reference out_;
};

std::optional<Reference> Reference::Parse(std::string_view text) {
  return ReferenceParser(text).Run();
}

int Reference::depth() const {
  std::vector<int> height(nodes_.size(), 1);  // children are added before parents
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    for (int child : {nodes_[i].left, nodes_[i].right}) {
      if (child >= 0) height[i] = std::max(height[i], height[child] + 1);
    }
  }
  return root_ < 0 ? 0 : height[root_];
}

namespace {

using Kind = Outcome::Kind;

Outcome NoValue() { return Outcome{Kind::kNoValue, 0}; }

Outcome Stored(Extended exact) {
  Extended stored = 0;
  if (!RoundToReal6(exact, &stored)) return NoValue();
  return Outcome{Kind::kValue, stored};
}

// The power as repeated rounded multiplication. Where the magnitude stops
// changing, the rest of the loop only flips the sign with a negative base.
Outcome Power(Extended base, Extended exponent, std::int64_t* budget) {
  const Extended truncated = std::trunc(exponent);
  // The fraction is dropped, and a magnitude of 2^31 or more becomes -2^31 whatever its sign. k
  // can then be 2^31, which needs the 64-bit type.
  const std::int64_t n =
      std::fabs(truncated) >= 2147483648.0L ? -2147483648LL : static_cast<std::int64_t>(truncated);
  const std::int64_t k = n < 0 ? -n : n;
  Extended acc = base;
  // Makes k - 1 products: 2^2.9 has k = 2 and gives 4 after one. With k = 0 nothing is multiplied,
  // so 2^0.5 ends as the base itself, 2.
  for (std::int64_t i = 1; i < k && acc != 0; ++i) {
    const Outcome product = Stored(acc * base);
    if (product.kind != Kind::kValue) return product;
    if (std::fabs(product.value) == std::fabs(acc)) {
      // This was product i of k - 1. For (-1)^5, i = 1 leaves rest = 3 sign flips, so the product
      // 1 becomes -1.
      const std::int64_t rest = k - 1 - i;
      acc = base < 0 && rest % 2 == 1 ? -product.value : product.value;
      break;
    }
    acc = product.value;
    // The budget is shared by all powers of one Evaluate call.
    if (--*budget < 0) return Outcome{Kind::kTooCostly, 0};
  }
  if (exponent == 0) return Outcome{Kind::kValue, 1};
  // The sign is read from exponent, not from n, because n is negative for a huge positive exponent
  // too.
  if (exponent > 0) return Outcome{Kind::kValue, acc};
  if (acc == 0) return NoValue();
  return Stored(1.0L / acc);
}

Outcome Trigonometric(char code, Extended a) {
  if (std::fabs(a) >= 9223372036854775808.0L) return NoValue();
  if (code == 'S') return Stored(a == 0 ? 0.0L : std::sin(a));
  if (code == 'C') return Stored(a == 0 ? 1.0L : std::cos(a));
  const Extended s = a == 0 ? 0.0L : std::sin(a);
  const Extended c = a == 0 ? 1.0L : std::cos(a);
  // Sine and cosine stay unrounded up to here; only the quotient is rounded to Real6.
  return Stored(s / c);
}

Outcome Apply(char code, Extended a, Extended b, std::int64_t* budget) {
  switch (code) {
    case '+': return Stored(a + b);
    case '-': return Stored(a - b);
    case '*': return Stored(a * b);
    case '/': return b == 0 ? NoValue() : Stored(a / b);
    case '^': return Power(a, b, budget);
    case 'Q': return a < 0 ? NoValue() : Stored(std::sqrt(a));
    case 'L': return a <= 0 ? NoValue() : Stored(std::log(a));
    default: return Trigonometric(code, a);
  }
}

Extended Leaf(const Reference::Node& node, const Point& p) {
  static const Extended kPi = Real6::FromBytes({0x82, 0x21, 0xA2, 0xDA, 0x0F, 0x49}).value();
  static const Extended kE = Real6::FromBytes({0x82, 0x25, 0x58, 0x54, 0xF8, 0x2D}).value();
  switch (node.code) {
    case 'x': return p.x;
    case 'y': return p.y;
    case 'z': return p.z;
    case 'P': return kPi;
    case 'E': return kE;
    case '#': return node.literal;
    // Code '0', the missing left operand of a leading minus.
    default: return 0;
  }
}

}  // namespace

Outcome Reference::Evaluate(const Point& p, std::int64_t multiplications) const {
  std::vector<Extended> value(nodes_.size(), 0);
  for (std::size_t i = 0; i < nodes_.size(); ++i) {  // children come before parents
    const Node& node = nodes_[i];
    if (node.left < 0) {
      value[i] = Leaf(node, p);
      continue;
    }
    // A function has only a left operand; Apply gets 0 as b and does not use it.
    const Extended right = node.right < 0 ? 0 : value[node.right];
    const Outcome result = Apply(node.code, value[node.left], right, &multiplications);
    if (result.kind != Kind::kValue) return result;
    value[i] = result.value;
  }
  return root_ < 0 ? NoValue() : Outcome{Kind::kValue, value[root_]};
}

}  // namespace hillcast::property
