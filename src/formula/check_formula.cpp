// The formula check: a scanner that cuts the typed text into tokens the way
// the compiler's passes will see them, and a recursive-descent parser of the
// accepted syntax over those tokens. The first problem from the left wins.
#include "formula/check_formula.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "common/number_text.h"
#include "common/real6.h"
#include "formula/alphabet.h"
#include "formula/literal_pass.h"

namespace hillcast {
namespace {

constexpr std::size_t kMaxLength = kFormulaTextCapacity;  // the compiler cuts longer text
constexpr int kMaxNumbers = 23;                           // pool letters "a" to "w"

// kLeaf is a one-letter operand: x, y, z, P or E. The list ends with either kEnd or kBad, and the
// parser returns a problem as soon as it takes one of them, so it does not read past the end.
enum class Kind { kNumber, kLeaf, kFunction, kOpen, kClose, kOperator, kEnd, kBad };

// The text is a view into the caller's formula, which must outlive the tokens.
struct Token {
  Kind kind = Kind::kEnd;
  int column = 1;             // 1-based column of the first character
  std::string_view text;      // as typed
  bool blank_before = false;  // one or more blanks stand in front of it
};

struct Tokens {
  std::vector<Token> list;  // ends with kEnd, or with kBad at the first problem
  // Kept until the parser reaches kBad, because a syntax problem further left has to be reported
  // before it.
  FormulaProblem problem;   // what kBad stands for
};

FormulaProblem Problem(std::string message, std::size_t index) {
  // Indexes count from 0, columns from 1.
  return FormulaProblem{std::move(message), static_cast<int>(index) + 1};
}

// Concatenates its pieces (GCC 12 warns falsely about "literal" + std::string).
std::string Join(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (std::string_view piece : pieces) out.append(piece);
  return out;
}

std::string Quoted(std::string_view text) {
  constexpr std::size_t kShown = 12;
  // Longer text is cut so that a long run of letters cannot swell the message.
  if (text.size() > kShown) return Join({"\"", text.substr(0, kShown), "...\""});
  return Join({"\"", text, "\""});
}

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsNumberChar(unsigned char c) { return IsDigit(c) || c == '.'; }
bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsLeafLetter(unsigned char c) {
  // None of these letters starts a function name, so ScanLetters can test for a leaf first.
  return c == 'x' || c == 'y' || c == 'z' || c == 'P' || c == 'E';
}

// ---------------------------------------------------------------- scanner

// The message for a byte that no token can start with.
std::string DescribeStrayByte(unsigned char c) {
  const std::string code = std::to_string(c);
  // The tab is also below 32, so it must be tested before the other control characters.
  if (c == '\t') return "a tab is not allowed; use blanks";
  if (c < 32 || c == 127) return Join({"control character (code ", code, ") is not allowed"});
  if (c > 127) return Join({"character code ", code, " is not allowed"});
  const std::string shown = Quoted(std::string(1, static_cast<char>(c)));
  if (c == '[' || c == ']' || c == '{' || c == '}')
    return Join({shown, " is not allowed; group with ( and )"});
  if (c == ',') return "\",\" is not allowed; write decimals with \".\"";
  return Join({shown, " is not allowed in a formula"});
}

// Returns the length of the function name that starts at i, or 0. No name in the table is the
// beginning of another, so the first match is the only one.
std::size_t FunctionAt(std::string_view text, std::size_t i) {
  for (int f = 1; f <= kFunctionCount; ++f) {
    const std::string_view name = kAlphabet.FunctionNames[f];
    if (text.substr(i, name.size()) == name) return name.size();
  }
  return 0;
}

// The letters that follow `end`, blanks between them skipped, as far as a
// function name could reach.
std::string LettersAcrossBlanks(std::string_view text, std::size_t begin, std::size_t end) {
  std::string joined(text.substr(begin, end - begin));
  std::size_t i = end;
  // Four letters are enough, as "sqrt" is the longest name. For "si n(x)" the typed "si" grows to
  // "sin" and the "(" ends the loop.
  while (i < text.size() && joined.size() < 4) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (IsLetter(c)) {
      joined += static_cast<char>(c);
    } else if (c != ' ') {
      break;
    }
    ++i;
  }
  return joined;
}

bool StartsWithFunction(std::string_view joined, std::size_t typed) {
  for (int f = 1; f <= kFunctionCount; ++f) {
    const std::string_view name = kAlphabet.FunctionNames[f];
    // The name must be longer than what was typed before the blank; otherwise the blank is not
    // what breaks it.
    if (name.size() > typed && joined.substr(0, name.size()) == name) return true;
  }
  return false;
}

// Names of functions a formula elsewhere is often written with, and what to
// write here instead.
struct CommonFunction {
  std::string_view name;
  std::string_view instead;  // "" when there is nothing to say but the list
};
// Names are compared whole and in lower case, so the order of the rows does not matter. An empty
// second text still gives the list of functions.
constexpr CommonFunction kCommonFunctions[] = {
    {"exp", "there is no exp, as E^x uses only the whole part of x"},
    {"abs", "for abs(x) write sqrt(x*x)"},
    {"fabs", "for fabs(x) write sqrt(x*x)"},
    {"log", "ln is the natural logarithm, ln(x)/ln(10) the common one"},
    {"log10", "for log10(x) write ln(x)/ln(10)"},
    {"lg", "for lg(x) write ln(x)/ln(10)"},
    {"log2", "for log2(x) write ln(x)/ln(2)"},
    {"pow", "for pow(a,b) write a^b, which uses only the whole part of b"},
    {"cot", "for cot(x) write 1/tan(x)"},
    {"sec", "for sec(x) write 1/cos(x)"},
    {"csc", "for csc(x) write 1/sin(x)"},
    {"asin", ""},
    {"acos", ""},
    {"atan", ""},
    {"arcsin", ""},
    {"arccos", ""},
    {"arctan", ""},
    {"sinh", ""},
    {"cosh", ""},
    {"tanh", ""},
    {"cbrt", ""},
    {"floor", ""},
    {"ceil", ""},
    {"round", ""},
    {"sign", ""},
    {"sgn", ""},
    {"min", ""},
    {"max", ""},
    {"mod", ""},
};

// "the functions are sin, cos, tan, sqrt and ln", from the function table.
std::string FunctionList() {
  std::string list = "the functions are ";
  for (int f = 1; f <= kFunctionCount; ++f) {
    if (f > 1) list += f == kFunctionCount ? " and " : ", ";
    list += kAlphabet.FunctionNames[f];
  }
  return list;
}

std::string CommonFunctionHint(std::string_view lower) {
  for (const CommonFunction& common : kCommonFunctions) {
    if (common.name != lower) continue;
    if (common.instead.empty()) return FunctionList();
    return Join({FunctionList(), "; ", common.instead});
  }
  return {};
}

// Explains a run of letters that ScanLetters could not split. A blank inside a function name is
// tried first, since its message is the more exact one: "sq rt(x)" joins to "sqrt" and is reported
// at column 3, where the blank stands. Everything else is reported at the start of the run, with
// advice chosen by the lower-case spelling.
FormulaProblem UnknownName(std::string_view text, std::size_t begin, std::size_t end) {
  const std::string_view name = text.substr(begin, end - begin);
  const std::string joined = LettersAcrossBlanks(text, begin, end);
  if (end < text.size() && text[end] == ' ' && StartsWithFunction(joined, name.size())) {
    return Problem("no blank may stand inside a function name", end);
  }
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  std::string message = Join({"unknown name ", Quoted(name)});
  if (lower == "pi") {
    message += "; write pi as P";
  } else if (lower == "e") {
    // Only a lower-case "e" gets here, as "E" is a leaf.
    message += "; write e as E";
  } else if (lower != name && FunctionAt(lower, 0) == lower.size()) {
    message += "; function names are written in lower case";
  }
  FormulaProblem problem = Problem(std::move(message), begin);
  problem.hint = CommonFunctionHint(lower);
  return problem;
}

// "e5", "E-3": what the form's number fields read as an exponent part.
bool ExponentAt(std::string_view text, std::size_t i) {
  // A digit is required after the letter and its optional sign. "2E-3" therefore counts as an
  // exponent, while in "2E-x" the E stays a leaf and the parser reports the missing operator.
  if (i >= text.size() || (text[i] != 'e' && text[i] != 'E')) return false;
  std::size_t digit = i + 1;
  if (digit < text.size() && (text[digit] == '+' || text[digit] == '-')) ++digit;
  return digit < text.size() && IsDigit(static_cast<unsigned char>(text[digit]));
}

// Walks the text once, with i_ at the next unread byte. blank_ remembers blanks until the next
// token takes the mark over. The state is not reset, so each Scanner serves for one Run.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}
  Tokens Run();

 private:
  bool ScanNumber();
  bool ScanLetters();
  void Add(Kind kind, std::size_t begin, std::size_t end);
  bool Fail(FormulaProblem problem);

  std::string_view text_;
  std::size_t i_ = 0;
  bool blank_ = false;
  int numbers_ = 0;
  Tokens out_;
};

void Scanner::Add(Kind kind, std::size_t begin, std::size_t end) {
  out_.list.push_back(
      Token{kind, static_cast<int>(begin) + 1, text_.substr(begin, end - begin), blank_});
  blank_ = false;
}

// Ends the list with kBad at the problem's column. Returning false lets the scan methods fail with
// a single return statement.
bool Scanner::Fail(FormulaProblem problem) {
  out_.list.push_back(Token{Kind::kBad, problem.column, {}, blank_});
  out_.problem = std::move(problem);
  return false;
}

bool Scanner::ScanNumber() {
  const std::size_t begin = i_;
  std::size_t second_point = 0;
  int points = 0;
  // The whole run of digits and points is taken before it is judged; "1.2.3" is then reported at
  // column 4, its second point.
  for (; i_ < text_.size() && IsNumberChar(static_cast<unsigned char>(text_[i_])); ++i_) {
    if (text_[i_] == '.' && ++points == 2) second_point = i_;
  }
  if (points > 1) return Fail(Problem("a number has more than one decimal point", second_point));
  // Each number as written counts, equal ones too, so the 24th is refused.
  if (++numbers_ > kMaxNumbers) {
    return Fail(Problem("too many numbers: a formula may hold at most 23", begin));
  }
  const std::string_view digits = text_.substr(begin, i_ - begin);
  // A lone point counts as 0 and is not given to ParseReal.
  const std::optional<Extended> value = digits == "." ? Extended{0} : ParseReal(digits);
  Extended stored = 0;
  // The value is worked out only to learn whether it fits a Real6; the token keeps the typed text.
  if (!value || !RoundToReal6(*value, &stored)) {
    return Fail(Problem("this number is too large (the limit is about 1.7e38)", begin));
  }
  if (ExponentAt(text_, i_))
    return Fail(Problem("a number cannot have an exponent; write it as *10^n", i_));
  Add(Kind::kNumber, begin, i_);
  return true;
}

// A run of letters must split into function names and one-letter operands.
bool Scanner::ScanLetters() {
  std::size_t end = i_;
  while (end < text_.size() && IsLetter(static_cast<unsigned char>(text_[end]))) ++end;
  // Collected apart from the list so that a failure leaves none of the run behind. For "xsi" the
  // whole run is reported as unknown at column 1, with no "x" token in front for the parser to
  // trip over.
  std::vector<Token> pieces;
  for (std::size_t k = i_; k < end;) {
    const std::size_t length =
        IsLeafLetter(static_cast<unsigned char>(text_[k])) ? 1 : FunctionAt(text_, k);
    if (length == 0 || k + length > end) return Fail(UnknownName(text_, i_, end));
    // Length 1 can only mean a leaf, as the shortest function name has two letters. Only the first
    // piece can have a blank before it; "xsin" gives "x" and "sin", and the parser then misses an
    // operator between them.
    pieces.push_back(Token{length == 1 ? Kind::kLeaf : Kind::kFunction, static_cast<int>(k) + 1,
                           text_.substr(k, length), k == i_ && blank_});
    k += length;
  }
  out_.list.insert(out_.list.end(), pieces.begin(), pieces.end());
  blank_ = false;
  i_ = end;
  return true;
}

Tokens Scanner::Run() {
  while (i_ < text_.size()) {
    const auto c = static_cast<unsigned char>(text_[i_]);
    if (c == ' ') {
      blank_ = true;
      ++i_;
    } else if (IsNumberChar(c)) {
      if (!ScanNumber()) return out_;
    } else if (IsLetter(c)) {
      if (!ScanLetters()) return out_;
    } else if (c == '(' || c == ')' || OperatorRank(c) != 0) {
      Add(c == '(' ? Kind::kOpen : c == ')' ? Kind::kClose : Kind::kOperator, i_, i_ + 1);
      ++i_;
    } else {
      Fail(Problem(DescribeStrayByte(c), i_));
      return out_;
    }
  }
  // The end has a column too, one past the last character, so "x+" can be reported at column 3.
  out_.list.push_back(Token{Kind::kEnd, static_cast<int>(text_.size()) + 1, {}, blank_});
  return out_;
}

// ----------------------------------------------------------------- parser

using Check = std::optional<FormulaProblem>;

FormulaProblem At(std::string message, const Token& token) {
  return FormulaProblem{std::move(message), token.column};
}

// kBad is left out on purpose: it must reach the caller as the scanner's own problem, not as a
// missing operator.
bool StartsOperand(Kind kind) {
  return kind == Kind::kNumber || kind == Kind::kLeaf || kind == Kind::kFunction ||
         kind == Kind::kOpen;
}

// Expression calls Operand, which returns to Expression through Call or Group for whatever stands
// in parentheses. Each method gives back a problem or nothing, and callers pass a problem up
// unchanged. The nesting cannot go deeper than the length limit on the formula allows.
class Parser {
 public:
  explicit Parser(const Tokens& tokens) : tokens_(tokens) {}
  Check Run();

 private:
  const Token& Peek() const { return tokens_.list[next_]; }
  const Token& Take() { return tokens_.list[next_++]; }
  Check Expression(bool* lone);
  Check LeadingOperator(bool* unary);
  Check OperandAfter(const Token& op);
  Check Operand(bool* lone);
  Check Call(const Token& name);
  Check Group(const Token& open);
  Check Closing(const Token& open);
  Check MissingOperator(const Token& previous) const;

  // A reference, so the tokens must outlive the parser.
  const Tokens& tokens_;
  std::size_t next_ = 0;
};

Check Parser::Run() {
  bool lone = false;
  if (Check problem = Expression(&lone)) return problem;
  // Expression stops without a problem only at kBad, kClose or kEnd; operators and operands have
  // been dealt with there.
  if (Peek().kind == Kind::kBad) return tokens_.problem;
  if (Peek().kind == Kind::kClose) return At("this \")\" has no matching \"(\"", Peek());
  return std::nullopt;
}

// An expression: an optional leading minus, then operands joined by
// operators. *lone tells whether it is a single leaf without any operator.
Check Parser::Expression(bool* lone) {
  bool unary = false;
  if (Check problem = LeadingOperator(&unary)) return problem;
  bool operand_lone = false;
  if (Check problem = Operand(&operand_lone)) return problem;
  int operators = 0;
  // Ranks do not matter for whether the text is valid, so the operands are read as one flat list.
  while (true) {
    // Operand has taken at least one token, so next_ - 1 exists and is the last token of that
    // operand.
    if (Check problem = MissingOperator(tokens_.list[next_ - 1])) return problem;
    if (Peek().kind != Kind::kOperator) break;
    ++operators;
    if (Check problem = OperandAfter(Take())) return problem;
    if (Check problem = Operand(&operand_lone)) return problem;
  }
  *lone = !unary && operators == 0 && operand_lone;
  return std::nullopt;
}

// At the start of the formula, of a group or of an argument only "-" may
// stand in front of the first operand.
Check Parser::LeadingOperator(bool* unary) {
  const Token& first = Peek();
  // Without an operator here there is nothing to take; Operand judges the token itself.
  if (first.kind != Kind::kOperator) return std::nullopt;
  if (first.text == "+") return At("\"+\" cannot stand as a sign", first);
  if (first.text != "-")
    return At(Join({Quoted(first.text), " has no operand in front of it"}), first);
  *unary = true;
  return OperandAfter(Take());
}

// What may follow an operator: an operand.
Check Parser::OperandAfter(const Token& op) {
  // Only looks ahead. An operand or kBad passes and is left for Operand to take. "2*-x" is refused
  // at column 3, while "2*(-x)" is accepted because the group begins an expression of its own.
  const Token& next = Peek();
  if (next.kind == Kind::kOperator) {
    if (next.text == "-" || next.text == "+") {
      return At(Join({"a sign cannot follow ", Quoted(op.text),
                      "; put the signed operand in parentheses"}),
                next);
    }
    return At(Join({"an operand is missing between ", Quoted(op.text), " and ", Quoted(next.text)}),
              next);
  }
  if (next.kind == Kind::kClose || next.kind == Kind::kEnd) {
    return At(Join({Quoted(op.text), " has no operand after it"}), next);
  }
  return std::nullopt;
}

Check Parser::MissingOperator(const Token& previous) const {
  const Token& next = Peek();
  if (!StartsOperand(next.kind)) return std::nullopt;
  // The scanner takes digits and points in one run, so two numbers in a row always have a blank
  // between them. "2x" gets the general message instead, at column 2.
  if (previous.kind == Kind::kNumber && next.kind == Kind::kNumber) {
    return At("a blank cannot stand inside a number (or an operator is missing)", next);
  }
  return At(Join({"an operator is missing before ", Quoted(next.text)}), next);
}

Check Parser::Operand(bool* lone) {
  const Token& token = Take();
  *lone = token.kind == Kind::kNumber || token.kind == Kind::kLeaf;
  switch (token.kind) {
    case Kind::kNumber:
    case Kind::kLeaf: return std::nullopt;
    case Kind::kFunction: return Call(token);
    case Kind::kOpen: return Group(token);
    // Reached only at the very start of the formula, as in ")x": Call, Group and OperandAfter
    // catch the other places.
    case Kind::kClose: return At("this \")\" has no matching \"(\"", token);
    case Kind::kBad: return tokens_.problem;
    // The text ended where an operand was due, as in "sin(", reported at column 5.
    default: return At("an operand is missing here", token);
  }
}

Check Parser::Call(const Token& name) {
  const Token& open = Peek();
  // Tested before the "(" is accepted. For "sin (x)" the column is 1 + 3 = 4, that of the first
  // blank.
  if (open.kind == Kind::kOpen && open.blank_before) {
    return FormulaProblem{Join({"no blank may stand between ", Quoted(name.text), " and \"(\""}),
                          name.column + static_cast<int>(name.text.size())};
  }
  if (open.kind == Kind::kBad) return tokens_.problem;
  if (open.kind != Kind::kOpen)
    return At(Join({Quoted(name.text), " must be followed directly by \"(\""}), open);
  Take();
  if (Peek().kind == Kind::kClose)
    return At(Join({Quoted(name.text), " has an empty argument"}), Peek());
  // Not looked at afterwards, because a lone operand is a valid argument. Operand has already set
  // its own *lone to false for a call, so Group accepts "(sin(x))".
  bool lone = false;
  if (Check problem = Expression(&lone)) return problem;
  return Closing(open);
}

// A group must hold an operator or a function call once its redundant
// parentheses are gone: the compiler cannot split "(x)".
Check Parser::Group(const Token& open) {
  if (Peek().kind == Kind::kClose) return At("empty parentheses", open);
  bool lone = false;
  if (Check problem = Expression(&lone)) return problem;
  // The closing comes before the test for a lone operand, so "(x" is reported as never closed.
  if (Check problem = Closing(open)) return problem;
  // "((x))" fails at the inner group, column 2. "((x+y))" passes, since a group does not count as
  // lone for the one around it.
  if (lone) return At("parentheses around a lone operand; remove them", open);
  return std::nullopt;
}

Check Parser::Closing(const Token& open) {
  const Token& next = Peek();
  // After an expression only kBad, kClose or kEnd can stand here, so past these two tests the next
  // token is the ")".
  if (next.kind == Kind::kBad) return tokens_.problem;
  if (next.kind != Kind::kClose) return At("this \"(\" is never closed", open);
  Take();
  return std::nullopt;
}

// True for an empty text as well.
bool AllBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

// Gives the first problem, or nothing when the formula is accepted. The scanner runs to its end or
// its first problem before the parser starts, and the parser decides which problem is told.
std::optional<FormulaProblem> CheckFormula(std::string_view formula) {
  if (formula.size() > kMaxLength) {
    // The column is that of the first character too many.
    return Problem("the formula is longer than " + std::to_string(kMaxLength) + " characters",
                   kMaxLength);
  }
  // Without this test a blank formula would only be told that an operand is missing.
  if (AllBlank(formula)) return FormulaProblem{"the formula is empty", 1};
  // Needs a name of its own, because the parser keeps a reference to it.
  const Tokens tokens = Scanner(formula).Run();
  return Parser(tokens).Run();
}

}  // namespace hillcast
