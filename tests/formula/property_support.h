// Support for the formula property tests: a reference reading of the formula
// syntax, written independently of the compiler, and generators of formulas.
#pragma once
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/real6.h"

namespace hillcast::property {

struct Point {
  Extended x = 0, y = 0, z = 0;  // stored (Real6) values
};

struct Outcome {
  enum class Kind { kValue, kNoValue, kTooCostly };
  Kind kind = Kind::kValue;
  Extended value = 0;  // stored (Real6) value when kind is kValue
};

// A formula read by recursive descent over the typed text, one grammar rule
// per operator rank: a chain of one operator groups from the right, a lower
// rank is cut first, a leading minus stands for 0 minus the rest of its group.
class Reference {
 public:
  // Nothing when the text is not a formula of the grammar.
  static std::optional<Reference> Parse(std::string_view text);

  int nodes() const { return static_cast<int>(nodes_.size()); }
  int depth() const;

  // The value at p, with every node rounded to Real6 as it is stored. At most
  // `multiplications` products are spent on powers; past that, kTooCostly.
  Outcome Evaluate(const Point& p, std::int64_t multiplications = 2'000'000) const;

  struct Node {
    char code = '0';  // '#' literal, x y z P E 0, + - * / ^, S C T Q L for the functions
    int left = -1, right = -1;
    Extended literal = 0;
  };

 private:
  friend class ReferenceParser;
  std::vector<Node> nodes_;
  int root_ = -1;
};

// A formula inside the syntax: at most 126 characters and 23 numbers.
std::string GenerateFormula(std::mt19937& rng);

// A long chain of terms inside the syntax, up to 126 characters and 23 numbers.
std::string GenerateLongFormula(std::mt19937& rng);

// The text with one to three random edits.
std::string Mutate(std::string text, std::mt19937& rng);

// Random bytes, often drawn from the characters formulas are written with.
std::string RandomText(std::mt19937& rng);

}  // namespace hillcast::property
