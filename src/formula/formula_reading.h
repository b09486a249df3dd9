// What a formula reads as. The compiler's own node tree is written back as
// text and set beside the reading of school arithmetic, so that a formula
// whose operators group otherwise than they look ("x-y-z" is x-(y-z) here)
// can be told; and every power whose exponent is a constant with a fraction
// is named with what the power rule computes instead.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hillcast {

// A power whose exponent is a constant with a fraction ("x^0.5", "x^P").
struct PowerReading {
  std::string power;     // the power as read, "x^0.5"
  std::string computed;  // what the power rule makes of it, "x^1"
  // The exponent the power rule uses: the whole part of the constant, or 1 or
  // -1 for a constant between -1 and 1; never 0.
  std::int64_t exponent = 1;
  bool only_fraction = false;  // the constant lies between -1 and 1
  bool square_root = false;    // the constant is 0.5: sqrt() is what was meant
  std::string base;            // the base as read, for the sqrt() hint
};

struct FormulaReading {
  // The compiler's tree, written with the parentheses that school arithmetic
  // and this language both need to read it so, and no others: the text reads
  // the same either way, and compiles to the same tree.
  std::string as_read;
  // The reading of school arithmetic, written the same way: "+" and "-" at
  // one level and "*" and "/" at the next, each grouping from the left; "^"
  // above them, grouping from the right; a leading "-" negates the product or
  // quotient behind it (-x^2 is -(x^2), -x*y is -(x*y)).
  std::string school;
  // The two readings give the same value in exact arithmetic: they differ at
  // most in how a run of "+" and "-", or of "*" and "/", is grouped, with
  // every term keeping its sign and every factor its side of the fraction
  // (x+(y-z) and (x+y)-z, x*(y/z) and (x*y)/z).
  bool same_value = true;
  std::vector<PowerReading> powers;  // from left to right
};

// The readings of a formula inside the syntax (one that CheckFormula
// accepts). Outside it the texts are whatever the trees give.
FormulaReading ReadFormulaTree(std::string_view formula);

}  // namespace hillcast
