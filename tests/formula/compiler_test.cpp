// The compiler's passes on the worked examples: literal pool, rewritten text,
// node list and tree array.
#include <gtest/gtest.h>

#include <map>

#include "common/real6.h"
#include "formula/compile_formula.h"
#include "formula/compile_trace.h"
#include "formula/evaluator.h"
#include "formula/tree_array.h"
#include "test_support.h"

namespace hillcast {
namespace {

using testing_support::Bytes;
using testing_support::RewrittenText;
using testing_support::TraceOf;

// Compares the constants by exact equality, with no tolerance, so a change in the last stored bit
// fails the test.
TEST(Alphabet, ConstantsAreTheStoredBytes) {
  const Real6 pi = Real6::FromBytes({0x82, 0x21, 0xA2, 0xDA, 0x0F, 0x49});
  const Real6 e = Real6::FromBytes({0x82, 0x25, 0x58, 0x54, 0xF8, 0x2D});
  EXPECT_EQ(kAlphabet.ConstantValues[1], pi.value());
  EXPECT_EQ(kAlphabet.ConstantValues[2], e.value());
  // E comes from the ten-digit decimal 2.718281828 rounded to Real6, so a more precise e would no
  // longer match the stored bytes.
  EXPECT_EQ(kAlphabet.ConstantValues[2], Real6::Store(2.718281828L).value());
  EXPECT_EQ(kAlphabet.ConstantValues[3], 0.0L);
}

// Runs through the 256 byte values, so a code wrongly added to a class fails as surely as one left
// out.
TEST(Alphabet, CharacterTests) {
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<std::uint8_t>(c);
    const bool open = c == '[' || c == '{' || c == '<' || c == 0xC9 || c == 0xAE;
    const bool close = c == ']' || c == '}' || c == '>' || c == 0xBB || c == 0xAF;
    const bool op = c == '+' || c == '-' || c == '*' || c == '/' || c == '^';
    EXPECT_EQ(IsOpening(b), open || c == '(') << c;
    EXPECT_EQ(IsClosing(b), close || c == ')') << c;
    // The opening codes of functions count as operations because such a code becomes a node of its
    // own, while "(" only groups and leaves no node.
    EXPECT_EQ(IsOperation(b), open || op) << c;
  }
}

// --- Literal pass ---------------------------------------------------------

struct LiteralCase {
  std::string formula;
  // Values in order of appearance, with repeats kept: "2*sin(x)+z^2" gives {2, 2}, and the two 2s
  // get separate letters a and b.
  std::vector<Extended> pool;
  // Same length as the formula: a literal becomes its letter followed by blanks, so "1.5" turns
  // into "a" and two blanks and later positions do not shift.
  std::string text;
  bool unconverted = false;
};

TEST(LiteralPass, WorkedExamples) {
  // A run of digits and points is one literal, which is why "3.14.15" gives a single 0 and sets
  // Unconverted. A lone "." is also 0 but does not set it, and neither does a literal outside the
  // range of Real6. There is no exponent notation: "1e5" is the literals 1 and 5 with an "e" left
  // between them.
  const std::vector<LiteralCase> cases = {
      {"2*sin(x)+z^2", {2, 2}, "a*sin(x)+z^b"},
      {"1.5*cos(x/2)", {1.5L, 2}, "a  *cos(x/b)"},
      {"10*x", {10}, "a *x"},
      {"x^2", {2}, "x^a"},
      {"3.14.15", {0}, "a      ", true},
      {".", {0}, "a"},
      {".5+5.", {0.5L, 5}, "a +b "},
      {"x+z", {}, "x+z"},
      {"1e5", {1, 5}, "aeb"},
      {"0.1", {Real6::Store(0.1L).value()}, "a  "},
      {"1" + std::string(40, '0'), {0}, "a" + std::string(40, ' ')},        // no Real6 form
      {"." + std::string(40, '0') + "1", {0}, "a" + std::string(41, ' ')},  // below 2^-128
  };
  for (const LiteralCase& c : cases) {
    const FormulaText text = MakeFormulaText(c.formula);
    EXPECT_EQ(CountLiterals(text), c.pool.size()) << c.formula;
    const LiteralValues values = ConvertLiterals(text);
    EXPECT_EQ(values.ConstantPool, c.pool) << c.formula;
    EXPECT_EQ(values.Unconverted, c.unconverted) << c.formula;
    EXPECT_EQ(ReplaceLiterals(text).str(), c.text) << c.formula;
    EXPECT_EQ(text.str(), c.formula) << "argument unchanged";
  }
}

// The failure is found at compile time and kept in the compiled formula. Evaluation then returns
// it whatever x, y and z are, and does not write the result.
TEST(LiteralPass, TooLargeLiteralLeavesNoValueAnywhere) {
  const CompiledFormula f = CompileFormula("x+1" + std::string(39, '0'));
  EXPECT_EQ(f.literal_failure(), EvalFailure::kResultTooLarge);
  // The 7 is a marker: finding it unchanged after the call shows that the output was not touched.
  Extended v = 7;
  EXPECT_EQ(EvaluateFormula(f, 1, 0, 1, &v), EvalFailure::kResultTooLarge);
  EXPECT_EQ(v, 7);
  // 1e38 still fits and 1e39 does not, so the two formulas of this test enclose the upper limit of
  // Real6.
  EXPECT_EQ(CompileFormula("x+1" + std::string(38, '0')).literal_failure(), EvalFailure::kNone);
}

// --- Function-name pass ---------------------------------------------------

TEST(FunctionPass, WorkedExamples) {
  struct Case {
    // The replaced text keeps the length of the formula: "sin(x)" becomes three blanks and "[x]",
    // with the codes written over the two parentheses. Only the removed text is shorter.
    std::string formula, replaced, removed;
  };
  const std::string b3(3, ' ');
  const std::vector<Case> cases = {
      {"2*sin(x)+z^2", "a*" + b3 + "[x]+z^b", "a*[x]+z^b"},
      {"cos(sin(x))", b3 + "{" + b3 + "[x]}", "{[x]}"},
      {"sqrt(x*x+z*z)", "    " + Bytes({0xC9}) + "x*x+z*z" + Bytes({0xBB}),
       Bytes({0xC9}) + "x*x+z*z" + Bytes({0xBB})},
      {"tan(x)/cos(z)", b3 + "<x>/" + b3 + "{z}", "<x>/{z}"},
      {"ln(x)", "  " + Bytes({0xAE, 'x', 0xAF}), Bytes({0xAE, 'x', 0xAF})},
      {"1.5*cos(x/2)", "a  *" + b3 + "{x/b}", "a*{x/b}"},
      {"sin(x)*sin(z)", b3 + "[x]*" + b3 + "[z]", "[x]*[z]"},
      {"sqrt(sqrt(x))", "    " + Bytes({0xC9}) + "    " + Bytes({0xC9, 'x', 0xBB, 0xBB}),
       Bytes({0xC9, 0xC9, 'x', 0xBB, 0xBB})},
      {"(sin(x))", "(" + b3 + "[x])", "([x])"},
      {" 2 * x ", " a * x ", "a*x"},
      // Outside the syntax: the open code lands on the blank, no close code.
      {"sin (x)", b3 + "[(x)", "[(x)"},
      {"SIN(x)", "SIN(x)", "SIN(x)"},
      {"x+sin", "x+" + b3, "x+"},     // a name at the end: blanks only
      {"sin(x", b3 + "[x", "[x"},     // unclosed: no close code
      {"sin)x(", b3 + "[x]", "[x]"},  // the count goes below 0 and back
  };
  for (const Case& c : cases) {
    // Literals go first, so the expected texts hold a and b where the formulas have numbers.
    // Blanks go last, because they are what keeps the positions steady through the two replacing
    // passes.
    const FormulaText literals = ReplaceLiterals(MakeFormulaText(c.formula));
    const FormulaText replaced = ReplaceFunctionNames(literals);
    EXPECT_EQ(replaced.str(), c.replaced) << c.formula;
    EXPECT_EQ(RemoveBlanks(replaced).str(), c.removed) << c.formula;
  }
}

// Positions count from 1. The search counts openings up and closings down from the start and stops
// where the count is 0: from 1 it goes 1, 2 at position 3, 1 at 5 and 0 at 7. Without a match the
// result is the length plus 1.
TEST(FunctionPass, FindMatching) {
  const FormulaText t = MakeFormulaText("(a(b)c)[d]");
  EXPECT_EQ(FindMatching(t, '(', ')', 1), 7);
  EXPECT_EQ(FindMatching(t, '(', ')', 3), 5);
  EXPECT_EQ(FindMatching(t, '(', ')', 2), 2);                        // neither byte: the start
  EXPECT_EQ(FindMatching(t, '[', ']', 8), 10);                       // other brackets passed over
  EXPECT_EQ(FindMatching(MakeFormulaText("((x)"), '(', ')', 1), 5);  // off the end
  EXPECT_EQ(FindMatching(t, '(', ')', 11), 11);                      // start past the end
}

// Names match by exact case, and BlankOut takes a start and a count. A count that runs past the
// end is cut there, so the text never grows.
TEST(FunctionPass, MatchNameAtAndBlankOut) {
  const FormulaText t = MakeFormulaText("xsin");
  EXPECT_TRUE(MatchNameAt(t, "sin", 2));
  EXPECT_FALSE(MatchNameAt(t, "sin", 1));
  EXPECT_FALSE(MatchNameAt(t, "sinh", 2));  // would run past the end
  EXPECT_FALSE(MatchNameAt(MakeFormulaText("xSIN"), "sin", 2));
  EXPECT_EQ(BlankOut(t, 2, 2).str(), "x  n");
  EXPECT_EQ(BlankOut(t, 3, 9).str(), "xs  ");
}

// --- Node splitter --------------------------------------------------------

struct Entry {
  int level;
  // Counts from 1 within the level. The children of position p stand at 2p-1 and 2p one level
  // down, and a function uses only the first: "[" at (3,2) has its argument at (4,3).
  std::uint64_t position;
  std::string code;
  bool operator==(const Entry&) const = default;
};

// Keeps the order of the list, so comparing the result also checks that nodes come level by level
// and from left to right within a level.
std::vector<Entry> Entries(const std::vector<FormulaNode>& list) {
  std::vector<Entry> out;
  for (const FormulaNode& n : list) out.push_back({n.level, n.position, n.text.str()});
  return out;
}

std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << "(" << e.level << "," << e.position << ",\"" << e.code << "\")";
}

// The cases fix the order of cuts: "+" before "-", then "*", "/" and "^", and the leftmost among
// equal signs. So "x-y+z" is cut at "+" into x-y and z, but "x-y-z" at its first "-", which groups
// it as x-(y-z). A sign with nothing in front gets the operand "0", which counts as a node.
TEST(NodeSplitter, WorkedExamples) {
  struct Case {
    std::string formula;
    int node_count;
    std::vector<Entry> entries;
  };
  const std::vector<Case> cases = {
      {"2*sin(x)+z^2",
       8,
       {{1, 1, "+"},
        {2, 1, "*"},
        {2, 2, "^"},
        {3, 1, "a"},
        {3, 2, "["},
        {3, 3, "z"},
        {3, 4, "b"},
        {4, 3, "x"}}},
      {"-(x+1)*2",
       7,
       {{1, 1, "-"}, {2, 1, "0"}, {2, 2, "*"}, {3, 3, "+"}, {3, 4, "b"}, {4, 5, "x"}, {4, 6, "a"}}},
      {"x", 1, {{1, 1, "x"}}},
      {"-x", 3, {{1, 1, "-"}, {2, 1, "0"}, {2, 2, "x"}}},
      {"sin(-x)", 4, {{1, 1, "["}, {2, 1, "-"}, {3, 1, "0"}, {3, 2, "x"}}},
      {"E^(-z)", 5, {{1, 1, "^"}, {2, 1, "E"}, {2, 2, "-"}, {3, 3, "0"}, {3, 4, "z"}}},
      {"sin(x)^2", 4, {{1, 1, "^"}, {2, 1, "["}, {2, 2, "a"}, {3, 1, "x"}}},
      {"(x+1)", 3, {{1, 1, "+"}, {2, 1, "x"}, {2, 2, "a"}}},
      {"((x+1))", 3, {{1, 1, "+"}, {2, 1, "x"}, {2, 2, "a"}}},
      {"(sin(x))", 2, {{1, 1, "["}, {2, 1, "x"}}},
      {"x-y-z", 5, {{1, 1, "-"}, {2, 1, "x"}, {2, 2, "-"}, {3, 3, "y"}, {3, 4, "z"}}},
      {"x-y+z", 5, {{1, 1, "+"}, {2, 1, "-"}, {2, 2, "z"}, {3, 1, "x"}, {3, 2, "y"}}},
      {"x/y*z", 5, {{1, 1, "*"}, {2, 1, "/"}, {2, 2, "z"}, {3, 1, "x"}, {3, 2, "y"}}},
      {"2^x/3", 5, {{1, 1, "/"}, {2, 1, "^"}, {2, 2, "b"}, {3, 1, "a"}, {3, 2, "x"}}},
      {"x^y^z", 5, {{1, 1, "^"}, {2, 1, "x"}, {2, 2, "^"}, {3, 3, "y"}, {3, 4, "z"}}},
      {"-x-y", 5, {{1, 1, "-"}, {2, 1, "0"}, {2, 2, "-"}, {3, 3, "x"}, {3, 4, "y"}}},
  };
  for (const Case& c : cases) {
    const FormulaText text = RewrittenText(c.formula);
    // The count is taken from the text alone, before any list is built, so it has to agree with
    // the number of entries here.
    EXPECT_EQ(CountNodes(text), c.node_count) << c.formula;
    EXPECT_EQ(Entries(BuildNodeList(text)), c.entries) << c.formula;
  }
}

// Tests a single cut without going down into the parts. An "@" on the right means that a function
// has no second operand, while an empty right text means that an operator is missing one.
TEST(NodeSplitter, SplitSteps) {
  struct Case {
    std::string text, left, right, code;
  };
  const std::vector<Case> cases = {
      {"a*[x]+z^b", "a*[x]", "z^b", "+"},
      {"[x]", "x", "@", "["},
      {"[x]^a", "[x]", "a", "^"},  // operators at depth 0 before a function
      {"-(x+a)*b", "0", "(x+a)*b", "-"},
      {"(x+a)", "x", "a", "+"},
      {"((x+a))", "x", "a", "+"},
      {"x+", "x", "", "+"},     // the right text is taken even when empty
      {"a[x]", "x", "@", "["},  // the text in front of the function is dropped
      {"[x", "x", "@", "["},    // unclosed: the argument runs to the end
  };
  for (const Case& c : cases) {
    const SplitResult r = SplitNode(MakeFormulaText(c.text));
    EXPECT_FALSE(r.leaf) << c.text;
    EXPECT_EQ(r.left.str(), c.left) << c.text;
    EXPECT_EQ(r.right.str(), c.right) << c.text;
    EXPECT_EQ(std::string(1, static_cast<char>(r.code)), c.code) << c.text;
  }
}

// In ")x+y" the stray ")" moves the "+" away from depth 0, so there is no cut and the first byte
// becomes the leaf. "()" has no character left once its parentheses are gone and yields "@".
TEST(NodeSplitter, TextWithNothingToCutBecomesLeafOfFirstCharacter) {
  struct Case {
    std::string text;
    char code;
  };
  for (const Case& c :
       std::vector<Case>{{"(x)", 'x'}, {"((x))", 'x'}, {"ax", 'a'}, {")x+y", ')'}, {"()", '@'}}) {
    const SplitResult r = SplitNode(MakeFormulaText(c.text));
    EXPECT_TRUE(r.leaf) << c.text;
    EXPECT_EQ(r.code, static_cast<std::uint8_t>(c.code)) << c.text;
  }
}

// The searches accept only signs and functions at depth 0 and return 0 for none, which cannot be a
// position because positions count from 1. In t the "+" and "-" lie inside brackets, so "*" at 2
// is the cut.
TEST(NodeSplitter, DepthAndCuts) {
  const FormulaText t = MakeFormulaText("a*(x+[y-z])");
  EXPECT_EQ(DepthAt(t, 1), 0);
  EXPECT_EQ(DepthAt(t, 4), 1);
  EXPECT_EQ(DepthAt(t, 8), 2);
  EXPECT_EQ(DepthAt(t, 12), 0);
  EXPECT_EQ(LowestOperator(t), 2);
  EXPECT_EQ(LowestOperator(MakeFormulaText("(x+y)")), 0);
  EXPECT_EQ(FirstFunction(MakeFormulaText("([x])<y>")), 6);
  EXPECT_EQ(FirstFunction(MakeFormulaText("x+y")), 0);
  // Only the first "(" and its partner are removed, which changes the grouping here. A caller must
  // therefore look for a cut at depth 0 before it strips.
  EXPECT_EQ(StripParentheses(MakeFormulaText("(x+y)*(z)")).str(), "x+y*(z)");
  // The first "(" has no partner, so it is removed alone and the inner pair stays.
  EXPECT_EQ(StripParentheses(MakeFormulaText("x((y)")).str(), "x(y)");
  EXPECT_EQ(StripParentheses(MakeFormulaText("x+y")).str(), "x+y");
}

// --- Tree array -------------------------------------------------------------

struct TreeCase {
  std::string formula;
  std::vector<Extended> pool;
  int depth;
  // Slots count from 0, level by level, and the children of slot s are 2s+1 and 2s+2. Level 4,
  // position 3 is slot 7+2 = 9, the left child of slot 4.
  std::map<int, int> slots;  // every other slot holds "@"
};

TEST(TreeArray, WorkedExamples) {
  // Nothing is simplified on the way: "0*x" keeps its three nodes. The sum of nine x leans to the
  // right, its "+" slots running 0, 2, 6 up to 254, whose children 509 and 510 are the last of
  // 2^9-1 = 511 slots.
  const std::vector<TreeCase> cases = {
      {"x", {}, 1, {{0, 'x'}}},
      {"ln(x)", {}, 2, {{0, 0xAE}, {1, 'x'}}},
      {"-x", {}, 2, {{0, '-'}, {1, '0'}, {2, 'x'}}},
      {"P*x", {}, 2, {{0, '*'}, {1, 'P'}, {2, 'x'}}},
      {"0*x", {0}, 2, {{0, '*'}, {1, 'a'}, {2, 'x'}}},
      {"x-y-z", {}, 3, {{0, '-'}, {1, 'x'}, {2, '-'}, {5, 'y'}, {6, 'z'}}},
      {"sqrt(x*x+z*z)",
       {},
       4,
       {{0, 0xC9}, {1, '+'}, {3, '*'}, {4, '*'}, {7, 'x'}, {8, 'x'}, {9, 'z'}, {10, 'z'}}},
      {"2*sin(x)+z^2",
       {2, 2},
       4,
       {{0, '+'}, {1, '*'}, {2, '^'}, {3, 'a'}, {4, '['}, {5, 'z'}, {6, 'b'}, {9, 'x'}}},
      {"1.5*cos(x/2)+E^(-z)",
       {1.5L, 2},
       5,
       {{0, '+'},
        {1, '*'},
        {2, '^'},
        {3, 'a'},
        {4, '{'},
        {5, 'E'},
        {6, '-'},
        {9, '/'},
        {13, '0'},
        {14, 'z'},
        {19, 'x'},
        {20, 'b'}}},
      {"1.2.3*x", {0}, 2, {{0, '*'}, {1, 'a'}, {2, 'x'}}},
      {"x+x+x+x+x+x+x+x+x",
       {},
       9,
       {{0, '+'},
        {2, '+'},
        {6, '+'},
        {14, '+'},
        {30, '+'},
        {62, '+'},
        {126, '+'},
        {254, '+'},
        {1, 'x'},
        {5, 'x'},
        {13, 'x'},
        {29, 'x'},
        {61, 'x'},
        {125, 'x'},
        {253, 'x'},
        {509, 'x'},
        {510, 'x'}}},
  };
  for (const TreeCase& c : cases) {
    CompileTrace trace;
    const CompiledFormula f = CompileFormula(c.formula, &trace);
    EXPECT_EQ(trace.LiteralCount, c.pool.size()) << c.formula;
    EXPECT_EQ(trace.ConstantPool, c.pool) << c.formula;
    // Only occupied slots count as nodes; the "@" filler does not.
    EXPECT_EQ(trace.NodeCount, static_cast<int>(c.slots.size())) << c.formula;
    EXPECT_EQ(trace.TreeDepth, c.depth) << c.formula;
    // A tree of d levels takes 2^d-1 slots however few are used: 15 for depth 4, even with 8
    // nodes.
    std::vector<std::uint8_t> expected((std::size_t{1} << c.depth) - 1, '@');
    for (const auto& [slot, code] : c.slots) expected[slot] = static_cast<std::uint8_t>(code);
    EXPECT_EQ(trace.TreeCodes, expected) << c.formula;
  }
}

TEST(TreeArray, SixteenLevelsFillAllSlots) {
  // "x^(x^(...))": one "^" per level, the right spine 2^15 positions wide.
  std::string formula = "x^x";
  // "x^x" has 2 levels and each pass adds one, so 14 passes give 16.
  for (int i = 0; i < 14; ++i) formula = "x^(" + formula + ")";
  CompileTrace trace;
  const CompiledFormula f = CompileFormula(formula, &trace);
  ASSERT_EQ(trace.TreeDepth, 16);
  ASSERT_EQ(trace.TreeCodes.size(), 65535u);
  EXPECT_EQ(trace.TreeCodes[65534], 'x');  // level 16, position 2^15
  EXPECT_EQ(trace.TreeCodes[65533], 'x');
  // The 31 occupied slots are 15 "^" and 16 "x".
  EXPECT_EQ(std::count(trace.TreeCodes.begin(), trace.TreeCodes.end(), '@'), 65535 - 31);

  CompileTrace deeper_trace;
  // One more level would need 131071 slots. The array is left empty beyond 16 levels, but the
  // depth is still reported, so readers of TreeCodes must check TreeDepth first.
  const CompiledFormula deeper = CompileFormula("x^(" + formula + ")", &deeper_trace);
  EXPECT_EQ(deeper_trace.TreeDepth, 17);
  EXPECT_TRUE(deeper_trace.TreeCodes.empty());
}

TEST(CompileFormula, NotesOfTheCompile) {
  EXPECT_FALSE(TraceOf(")x(").ParenthesesUnbalanced);  // only the counts
  EXPECT_TRUE(TraceOf("(x").ParenthesesUnbalanced);
  EXPECT_TRUE(TraceOf("1..2*x").LiteralUnconverted);
  EXPECT_FALSE(TraceOf(".*x").LiteralUnconverted);
}

}  // namespace
}  // namespace hillcast
