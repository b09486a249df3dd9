// Random formulas from the grammar, and random damage done to them.
#include <algorithm>
#include <array>
#include <initializer_list>

#include "property_support.h"

namespace hillcast::property {
namespace {

// Bounds on a finished formula. Drafts are measured against the first two, while kMaxDepth ends
// the recursion in Term.
constexpr std::size_t kMaxLength = 126;
constexpr int kMaxNumbers = 23;
constexpr int kMaxDepth = 4;
// Holds the letters of all five function names. The blank stands in it twice and is therefore
// drawn twice as often as a digit.
constexpr std::string_view kFormulaChars = "0123456789.xyzPE+-*/^()  sincotaqrl";

// Concatenation without "literal" + std::string, which GCC 12 warns about falsely.
std::string Cat(std::initializer_list<std::string_view> pieces) {
  // Callers pass views of temporary strings, which live until the full expression ends, so the
  // text must be copied before returning. The braces at the call also fix the order of the random
  // draws from left to right.
  std::string out;
  for (std::string_view piece : pieces) out.append(piece);
  return out;
}

// Counts unbroken runs of digits and points: "1.5+x" has one number, "1 2" has two, and a lone "."
// counts as one. The letters P and E do not count.
int CountNumbers(std::string_view text) {
  int count = 0;
  bool inside = false;
  for (char c : text) {
    const bool digit = (c >= '0' && c <= '9') || c == '.';
    count += digit && !inside;
    inside = digit;
  }
  return count;
}

// Expression, Term and Call recurse into each other with a growing depth. Every draw advances the
// caller's engine, which must outlive the generator.
class Generator {
 public:
  explicit Generator(std::mt19937& rng) : rng_(rng) {}

  // non_lone: the expression stands in parentheses and must hold an operator
  // or a function call once redundant parentheses are gone.
  // A chain of terms up to the limits: 126 characters, 23 numbers.
  std::string LongChain() {
    std::string out = Chance(0.3) ? "-" : "";
    out += Term(kMaxDepth - 1);
    while (true) {
      const char op = Operator(false);
      const std::string next =
          Cat({out, std::string(1, op), op == '^' ? Exponent() : Term(kMaxDepth - 1)});
      // The longer text is measured before it replaces out, so the link that would break a limit
      // is dropped whole and no parenthesis is left open.
      if (next.size() > kMaxLength || CountNumbers(next) > kMaxNumbers) return out;
      out = next;
    }
  }

  // Writes terms joined by operators. A minus sign is put only at the head, so after an operator
  // it appears only inside parentheses, as in "x*(-y)". Deeper levels get fewer terms: up to three
  // at depth 1, one at depth 3 before the adjustment below.
  std::string Expression(int depth, bool non_lone) {
    // Now and then a long chain at the top: deep trees, many numbers.
    const int most = depth == 0 && Chance(0.1) ? 24 : std::max(1, 4 - depth);
    int terms = 1 + Below(most);
    bool unary = Chance(0.2);
    bool call_only = false;
    // A single unsigned term could be a bare "x", giving "(x)". Half of these get a second term, a
    // quarter a minus sign, and a quarter become a function call.
    if (non_lone && terms == 1 && !unary) {
      const int pick = Below(4);
      terms = pick < 2 ? 2 : 1;
      unary = pick == 2;
      call_only = pick == 3;
    }
    std::string out = Blank();
    if (unary) out += Cat({"-", Blank()});
    out += call_only ? Call(depth + 1) : Term(depth + 1);
    bool after_power = false;
    for (int i = 1; i < terms; ++i) {
      const char op = Operator(after_power);
      out += Cat({Blank(), std::string(1, op), Blank()});
      after_power = op == '^';
      out += after_power ? Exponent() : Term(depth + 1);
    }
    return Cat({out, Blank()});
  }

 private:
  bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  template <std::size_t N>
  std::string Pick(const std::array<std::string_view, N>& choices) {
    return std::string(choices[static_cast<std::size_t>(Below(static_cast<int>(N)))]);
  }

  std::string Blank() {
    // No blank in 85% of the draws, one in 12%, two in 3%.
    if (!Chance(0.15)) return "";
    return Chance(0.8) ? " " : "  ";
  }

  // A chain of powers is kept short: its exponents multiply up quickly.
  char Operator(bool after_power) {
    static constexpr std::string_view kOperators = "+-*/^";
    // '^' must stay last in kOperators, since a count of 4 is what leaves it out. Directly after a
    // power its chance falls from 1 in 5 to 1 in 25.
    const int count = after_power && !Chance(0.2) ? 4 : 5;
    return kOperators[static_cast<std::size_t>(Below(count))];
  }

  std::string Term(int depth) {
    // Without this stop the nesting would have no fixed bound. Below it, 55% are leaves, 20%
    // calls, 20% parentheses and 5% double parentheses.
    if (depth >= kMaxDepth) return Leaf();
    const int pick = Below(20);
    if (pick < 11) return Leaf();
    if (pick < 15) return Call(depth);
    if (pick < 19) return Cat({"(", Expression(depth, true), ")"});
    return Cat({Chance(0.5) ? "((" : "( (", Expression(depth, true), "))"});
  }

  std::string Call(int depth) {
    static constexpr std::array<std::string_view, 5> kNames{"sin", "cos", "tan", "sqrt", "ln"};
    // These parentheses belong to the call, so a lone argument as in "sin(x)" is allowed.
    return Cat({Pick(kNames), "(", Expression(depth, false), ")"});
  }

  // Six in ten exponents are small constants, some with a fraction to exercise the rule that drops
  // it. Signed exponents and sums are wrapped in parentheses, so they stay one operand of '^'.
  std::string Exponent() {
    static constexpr std::array<std::string_view, 10> kSmall{"0",   "1",   "2",  "3",   "4",
                                                             "2.5", "0.5", ".5", "1.9", "7"};
    static constexpr std::array<std::string_view, 3> kVariables{"x", "y", "z"};
    const int pick = Below(10);
    if (pick < 6) return Pick(kSmall);
    if (pick < 8) return Pick(kVariables);
    if (pick < 9) return Cat({"(-", Pick(kSmall), ")"});
    return Cat({"(", Pick(kVariables), "+", Pick(kSmall), ")"});
  }

  std::string Leaf() {
    static constexpr std::array<std::string_view, 5> kLetters{"x", "y", "z", "P", "E"};
    return Chance(0.45) ? Number() : Pick(kLetters);
  }

  std::string Number() {
    static constexpr std::array<std::string_view, 17> kForms{
        "12.5",
        ".25",
        "3.",
        ".",
        "007",
        "0.1",
        "1000000",
        "0.000001",
        "0",
        "0.0",
        "123456789012345",
        "3.14159265358979323846",
        "99999999999999999999",
        "9223372000000000000",
        "9223372036854775807",  // an angle below 2^63, one that rounds to it
        "1.5707963267949",
        "0.0000000000000000000000000000000000000000001"};  // below the smallest Real6
    // Mostly whole numbers from 0 to 20; the rest are unusual spellings and extreme sizes.
    if (Chance(0.6)) return std::to_string(Below(21));
    return Pick(kForms);
  }

  std::mt19937& rng_;
};

}  // namespace

// A draft over a limit is thrown away whole and drawn again, because cutting it could leave
// parentheses open.
std::string GenerateFormula(std::mt19937& rng) {
  Generator generator(rng);
  while (true) {
    std::string formula = generator.Expression(0, false);
    if (formula.find_first_not_of(' ') == std::string::npos) continue;
    if (formula.size() <= kMaxLength && CountNumbers(formula) <= kMaxNumbers) return formula;
  }
}

std::string GenerateLongFormula(std::mt19937& rng) { return Generator(rng).LongChain(); }

// Makes one to three edits. An edit may change nothing, and the result may still be a valid
// formula, so callers have to check it again.
std::string Mutate(std::string text, std::mt19937& rng) {
  auto below = [&rng](std::size_t n) {
    // n must be at least 1, as n - 1 would wrap around at 0. Passing text.size() + 1 keeps this
    // true for an empty text.
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  auto some_char = [&]() {
    return below(5) == 0 ? static_cast<char>(below(256))
                         : kFormulaChars[below(kFormulaChars.size())];
  };
  const std::size_t edits = 1 + below(3);
  for (std::size_t e = 0; e < edits; ++e) {
    // The position may be just behind the last character, which suits an insertion; erasing,
    // overwriting and swapping test for it.
    const std::size_t at = below(text.size() + 1);
    switch (below(5)) {
      case 0:
        if (at < text.size()) text.erase(at, 1);
        break;
      case 1: text.insert(at, 1, some_char()); break;
      case 2:
        if (at < text.size()) text[at] = some_char();
        break;
      case 3:
        if (at + 1 < text.size()) std::swap(text[at], text[at + 1]);
        break;
      // Copies up to five characters from this position to a random place, which can double an
      // operator or a parenthesis.
      default: text.insert(below(text.size() + 1), text.substr(at, below(6))); break;
    }
  }
  return text;
}

std::string RandomText(std::mt19937& rng) {
  auto below = [&rng](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  // Nine texts in ten have at most 39 characters; the others reach up to 299, well past
  // kMaxLength. Length 0 is possible.
  const std::size_t length = below(10) == 0 ? below(300) : below(40);
  // Decided once per text, so two thirds of the texts consist purely of formula characters.
  const bool any_byte = below(3) == 0;
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    text += any_byte ? static_cast<char>(below(256)) : kFormulaChars[below(kFormulaChars.size())];
  }
  return text;
}

}  // namespace hillcast::property
