// The compiler's reading comes from its own node list (the splitter's cuts);
// the school reading from a small precedence parser over the same rewritten
// text, so that both trees stand on the same leaves in the same order. Both
// are written back with one printer.
#include "formula/formula_reading.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "common/real6.h"
#include "formula/alphabet.h"
#include "formula/compile_formula.h"
#include "formula/literal_pass.h"
#include "formula/node_splitter.h"
#include "formula/operations.h"
#include "formula/raise_power.h"

namespace hillcast {
namespace {

// The splitter's left operand of a leading minus ("-x" is 0 - x).
constexpr std::uint8_t kUnaryZero = '0';

struct Node {
  std::uint8_t code = kNoNode;  // operator, open code or leaf code
  int left = -1;                // first operand, or the argument of a call
  int right = -1;               // second operand
};

// A tree over the codes of the rewritten text; the root is nodes[root].
struct Tree {
  std::vector<Node> nodes;
  int root = -1;

  const Node& at(int n) const { return nodes[static_cast<std::size_t>(n)]; }
  int Add(std::uint8_t code, int left = -1, int right = -1) {
    nodes.push_back(Node{code, left, right});
    return static_cast<int>(nodes.size()) - 1;
  }
};

Tree LanguageTree(const std::vector<FormulaNode>& list) {
  Tree tree;
  for (const FormulaNode& node : list) {
    tree.Add(node.text.empty() ? kNoNode : node.text.At(1), node.left, node.right);
  }
  if (!tree.nodes.empty()) tree.root = 0;
  return tree;
}

// School arithmetic over the rewritten text, whose every token is one byte:
//   sum     = ["-"] product {("+" | "-") product}
//   product = power {("*" | "/") power}
//   power   = atom ["^" power]
//   atom    = leaf | open-code sum close-code | "(" sum ")"
// A leading "-" is 0 - product, as the splitter writes it too.
class SchoolParser {
 public:
  explicit SchoolParser(const FormulaText& text) : text_(text) {}

  Tree Run() {
    tree_.root = Sum();
    return std::move(tree_);
  }

 private:
  std::uint8_t Peek() const { return text_.At(next_); }
  bool Take(std::uint8_t c) {
    if (next_ > text_.length() || Peek() != c) return false;
    ++next_;
    return true;
  }

  int Sum() {
    int sum = -1;
    if (Take('-')) {
      const int zero = tree_.Add(kUnaryZero);
      sum = tree_.Add('-', zero, Product());
    } else {
      sum = Product();
    }
    for (;;) {
      const std::uint8_t op = Peek();
      if (!Take('+') && !Take('-')) return sum;
      sum = tree_.Add(op, sum, Product());
    }
  }

  int Product() {
    int product = Power();
    for (;;) {
      const std::uint8_t op = Peek();
      if (!Take('*') && !Take('/')) return product;
      product = tree_.Add(op, product, Power());
    }
  }

  int Power() {
    const int base = Atom();
    if (!Take('^')) return base;
    return tree_.Add('^', base, Power());
  }

  int Atom() {
    if (next_ > text_.length()) return tree_.Add(kNoNode);  // outside the syntax only
    const std::uint8_t c = Peek();
    ++next_;
    if (c == '(') {
      const int group = Sum();
      Take(')');
      return group;
    }
    if (const int f = OpenCodeIndex(c); f != 0) {
      const int argument = Sum();
      Take(kAlphabet.CloseCodes[f]);
      return tree_.Add(c, argument);
    }
    return tree_.Add(c);
  }

  const FormulaText& text_;
  int next_ = 1;
  Tree tree_;
};

bool IsOperator(const Tree& tree, int n) { return OperatorRank(tree.at(n).code) != 0; }

bool IsUnaryMinus(const Tree& tree, int n) {
  const Node& node = tree.at(n);
  return node.code == '-' && node.left >= 0 && tree.at(node.left).code == kUnaryZero;
}

// School arithmetic's levels: sums, products, powers.
int SchoolLevel(std::uint8_t op) {
  if (op == '+' || op == '-') return 1;
  if (op == '*' || op == '/') return 2;
  return 3;
}

// Writes trees with the parentheses that either reading needs.
class Printer {
 public:
  Printer(const Tree& tree, const std::vector<std::string>& literals)
      : tree_(tree), literals_(literals) {}

  std::string Text(int n) const {
    if (n < 0) return {};
    const Node& node = tree_.at(n);
    if (const int f = OpenCodeIndex(node.code); f != 0) {
      return std::string(kAlphabet.FunctionNames[f]) + "(" + Text(node.left) + ")";
    }
    if (IsUnaryMinus(tree_, n)) return "-" + Operand(node.right, '-', true);
    if (IsOperator(tree_, n)) {
      return Operand(node.left, node.code, false) + static_cast<char>(node.code) +
             Operand(node.right, node.code, true);
    }
    return Leaf(node.code);
  }

  // The text of n as the operand of op, in parentheses where needed.
  std::string Operand(int n, std::uint8_t op, bool right) const {
    return NeedsParentheses(n, op, right) ? "(" + Text(n) + ")" : Text(n);
  }

 private:
  std::string Leaf(std::uint8_t code) const {
    if (code >= 'a' && code <= 'w') {
      const auto k = static_cast<std::size_t>(code - 'a');
      if (k < literals_.size()) return literals_[k];
    }
    return std::string(1, static_cast<char>(code));
  }

  // The splitter cuts the loosest operator outside brackets first, and of
  // equal ones the leftmost: an operand of equal or looser rank needs
  // parentheses on the left, one of looser rank on the right. School
  // arithmetic groups sums and products from the left and powers from the
  // right. A sign may stand only at the start of a group.
  bool NeedsParentheses(int n, std::uint8_t op, bool right) const {
    if (n < 0 || !IsOperator(tree_, n)) return false;
    if (right && IsUnaryMinus(tree_, n)) return true;
    const std::uint8_t code = tree_.at(n).code;
    const int rank = OperatorRank(code), op_rank = OperatorRank(op);
    const bool language = right ? rank < op_rank : rank <= op_rank;
    const int level = SchoolLevel(code), op_level = SchoolLevel(op);
    const bool grouped_other_way = right ? op != '^' : op == '^';
    const bool school = level < op_level || (level == op_level && grouped_other_way);
    return language || school;
  }

  const Tree& tree_;
  const std::vector<std::string>& literals_;
};

// A form of the tree in which readings that differ only in the grouping of a
// run of "+" and "-" (or of "*" and "/") agree: the run becomes its terms
// with their signs (its factors with their sides of the fraction), in order.
class ValueForm {
 public:
  explicit ValueForm(const Tree& tree) : tree_(tree) {}

  std::string Of(int n) const {
    if (n < 0) return "@";
    const Node& node = tree_.at(n);
    switch (node.code) {
      case '+':
      case '-': return "S(" + Run(n, '+', '-', false) + ")";
      case '*':
      case '/': return "M(" + Run(n, '*', '/', false) + ")";
      case '^': return "P(" + Of(node.left) + "," + Of(node.right) + ")";
      default: break;
    }
    if (OpenCodeIndex(node.code) != 0)
      return std::string(1, static_cast<char>(node.code)) + Of(node.left);
    return std::string(1, static_cast<char>(node.code));
  }

 private:
  // The terms of a run of `same` and `inverse` below n, each marked with the
  // side it stands on once the run's grouping is undone.
  std::string Run(int n, std::uint8_t same, std::uint8_t inverse, bool inverted) const {
    if (n >= 0) {
      const Node& node = tree_.at(n);
      if (node.code == same || node.code == inverse) {
        return Run(node.left, same, inverse, inverted) +
               Run(node.right, same, inverse, inverted != (node.code == inverse));
      }
    }
    return std::string(1, static_cast<char>(inverted ? inverse : same)) + Of(n) + ",";
  }

  const Tree& tree_;
};

bool HasVariable(const Tree& tree, int n) {
  if (n < 0) return false;
  const Node& node = tree.at(n);
  if (node.code == 'x' || node.code == 'y' || node.code == 'z') return true;
  return HasVariable(tree, node.left) || HasVariable(tree, node.right);
}

// The value of a subtree without variables, by the evaluator's operations;
// false where it has none.
bool ConstantValue(const Tree& tree, int n, const std::vector<Extended>& pool, Extended* value) {
  if (n < 0) {
    *value = 0;  // a missing operand counts as 0
    return true;
  }
  const Node& node = tree.at(n);
  if (IsOperation(node.code)) {
    Extended left = 0, right = 0;
    if (!ConstantValue(tree, node.left, pool, &left)) return false;
    if (!ConstantValue(tree, node.right, pool, &right)) return false;
    return ApplyOperation(node.code, left, right, value) == EvalFailure::kNone;
  }
  *value = 0;
  if (node.code >= 'a' && node.code <= 'w') {
    const auto k = static_cast<std::size_t>(node.code - 'a');
    if (k < pool.size()) *value = pool[k];
  } else if (const int i = ConstantIndex(node.code); i != 0) {
    *value = kAlphabet.ConstantValues[i];
  }
  return true;
}

// The powers below n, outer ones first, whose exponent is a constant with a
// fraction.
void FindPowers(const Tree& tree, int n, const Printer& printer, const std::vector<Extended>& pool,
                std::vector<PowerReading>* out) {
  if (n < 0) return;
  const Node& node = tree.at(n);
  Extended exponent = 0;
  if (node.code == '^' && !HasVariable(tree, node.right) &&
      ConstantValue(tree, node.right, pool, &exponent) && exponent != std::trunc(exponent)) {
    PowerReading power;
    power.power = printer.Text(n);
    power.only_fraction = std::fabs(exponent) < 1;
    power.square_root = exponent == 0.5L;
    const std::int64_t k = PowerCount(exponent);
    power.exponent = exponent < 0 ? -std::max<std::int64_t>(k, 1) : std::max<std::int64_t>(k, 1);
    power.base = printer.Text(node.left);
    const std::string whole = std::to_string(power.exponent);
    power.computed = printer.Operand(node.left, '^', false) + "^" +
                     (power.exponent < 0 ? "(" + whole + ")" : whole);
    out->push_back(std::move(power));
  }
  FindPowers(tree, node.left, printer, pool, out);
  FindPowers(tree, node.right, printer, pool, out);
}

}  // namespace

FormulaReading ReadFormulaTree(std::string_view formula) {
  const FormulaText typed = MakeFormulaText(formula);
  const FormulaText text = SplittableText(typed);
  const Tree language = LanguageTree(BuildNodeList(text));
  const Tree school = SchoolParser(text).Run();
  const std::vector<std::string> literals = LiteralTexts(typed);
  const Printer language_printer(language, literals);

  FormulaReading reading;
  reading.as_read = language_printer.Text(language.root);
  reading.school = Printer(school, literals).Text(school.root);
  reading.same_value = ValueForm(language).Of(language.root) == ValueForm(school).Of(school.root);
  FindPowers(language, language.root, language_printer, ConvertLiterals(typed).ConstantPool,
             &reading.powers);
  return reading;
}

}  // namespace hillcast
