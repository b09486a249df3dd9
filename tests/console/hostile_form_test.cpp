// The form given formulas it must refuse, on the in-memory console: each
// refusal shows its column and reason on row 20, blanks the stripe and asks
// the formula again, and the form goes on once a good one is typed.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/form.h"
#include "console/form_layout.h"
#include "console/screen_model.h"
#include "hostile_formula_cases.h"
#include "key_script.h"
#include "screen_test_support.h"

namespace hillcast {
namespace {

using testing::BadFormula;
using testing::Colours;

constexpr const char* kRest = "-1\r-1\r1\r1\r4\r4\rdemo\r";  // the seven fields after the formula
const FieldPlace& kFormulaPlace = PlaceOf(Field::kFormula);
const std::string kBlankStripe(68, ' ');

const JobPreparer kAnyJob = [](const FieldTexts& texts) {
  return PrepareJob(texts, JobOptions{2, 1, false});
};

std::string MessageRow(const TextScreen& screen) {
  return screen.TextAt(kMessageColumn, kMessageRow, kMessageLastColumn - kMessageColumn + 1);
}

// The form on a fresh console after `keys`; the script's end is a break.
std::unique_ptr<ScreenModel> FormAfter(const std::string& keys) {
  auto screen = std::make_unique<ScreenModel>();
  testing::TypeKeys(*screen, keys);
  EXPECT_THROW(RunForm(*screen, kAnyJob), ConsoleBreak);
  return screen;
}

void ExpectRefused(const TextScreen& screen, const BadFormula& c) {
  const std::string message = MessageRow(screen);
  const std::string where = "column " + std::to_string(c.column) + ": ";
  EXPECT_EQ(message.substr(0, where.size()), where) << message;
  EXPECT_NE(message.find(c.words), std::string::npos) << message;
  EXPECT_EQ(testing::ColoursAt(screen, kMessageColumn, kMessageRow), (Colours{12, 0}));
  EXPECT_EQ(screen.TextAt(kFormulaPlace.first_column, kFormulaPlace.row, 68), kBlankStripe);
  EXPECT_TRUE(testing::RunHasColours(screen, kFormulaPlace.first_column, kFormulaPlace.row,
                                     kFormulaPlace.last_column, Colours{15, 3}));
  // Asked again at the field's start.
  EXPECT_EQ(screen.Cursor(), (CursorPosition{kFormulaPlace.first_column, kFormulaPlace.row}));
}

class RefusedAtTheForm : public ::testing::TestWithParam<BadFormula> {};

TEST_P(RefusedAtTheForm, ShowsTheColumnAndAsksAgain) {
  const BadFormula& c = GetParam();
  ExpectRefused(FormAfter(c.formula + "\r")->Screen(), c);
}

TEST_P(RefusedAtTheForm, GivesWayToAGoodFormula) {
  ScreenModel screen;
  testing::TypeKeys(screen, GetParam().formula + "\rx*z\r" + kRest);
  const RunParameters params = RunForm(screen, kAnyJob).params();
  EXPECT_EQ(params.Formula, "x*z");
  EXPECT_EQ(params.SceneName, "demo");
  EXPECT_EQ(MessageRow(screen.Screen()), std::string(77, ' '));
}

std::vector<BadFormula> TypeableBadFormulas() {
  std::vector<BadFormula> typeable;
  for (const BadFormula& c : testing::BadFormulas()) {
    if (testing::Typeable(c.formula)) typeable.push_back(c);
  }
  return typeable;
}

INSTANTIATE_TEST_SUITE_P(Form, RefusedAtTheForm, ::testing::ValuesIn(TypeableBadFormulas()),
                         testing::BadFormulaName);

TEST(HostileForm, EveryRefusalInTurnThenAGoodFormula) {
  // One long session: each refusal replaces the last one's message.
  std::string keys;
  for (const BadFormula& c : TypeableBadFormulas()) keys += c.formula + "\r";
  ScreenModel screen;
  testing::TypeKeys(screen, keys + "2*sin(x)+z^2\r" + kRest);
  const RunParameters params = RunForm(screen, kAnyJob).params();
  EXPECT_EQ(params.Formula, "2*sin(x)+z^2");
  EXPECT_EQ(MessageRow(screen.Screen()), std::string(77, ' '));
}

TEST(HostileForm, AMessageIsReplacedWholeByTheNext) {
  // A long message, then a short one: nothing of the first may stay.
  const BadFormula longer{"", "x*-y", 3, "a sign cannot follow \"*\""};
  const BadFormula shorter{"", "()", 1, "empty parentheses"};
  const auto screen = FormAfter(longer.formula + "\r" + shorter.formula + "\r");
  ExpectRefused(screen->Screen(), shorter);
  const std::string message = MessageRow(screen->Screen());
  EXPECT_EQ(message.substr(std::string("column 1: empty parentheses").size()),
            std::string(77 - 27, ' '));
}

TEST(HostileForm, EmptyLinesAreReadAgainWithoutAMessage) {
  const auto screen = FormAfter("\r\r\r\r\r");
  EXPECT_EQ(MessageRow(screen->Screen()), std::string(77, ' '));
  EXPECT_EQ(screen->Screen().Cursor(), (CursorPosition{11, 10}));
  // Nor does an empty line take away the message of a refusal.
  const auto after_refusal = FormAfter("x+\r\r\r");
  ExpectRefused(after_refusal->Screen(), BadFormula{"", "x+", 3, "\"+\" has no operand after it"});
}

TEST(HostileForm, KeysPastTheLineCapacityDoNotReachTheFormula) {
  // 200 keys of "(": the line holds 126 of them.
  const auto screen = FormAfter(std::string(200, '(') + "\r");
  ExpectRefused(screen->Screen(),
                BadFormula{"", std::string(126, '('), 127, "an operand is missing here"});
  // 126 digits and then more: the number is refused from its start.
  const auto digits = FormAfter("x*" + std::string(300, '9') + "\r");
  ExpectRefused(digits->Screen(), BadFormula{"", "", 3, "this number is too large"});
}

TEST(HostileForm, EditingKeysAroundARefusalKeepTheLineHonest) {
  // Typed, erased, brought back with Ctrl+F and mended: the message belongs
  // to the line as it stood at Enter.
  ScreenModel screen;
  testing::TypeKeys(screen, "x^-2\r\x06\b\b(-2)\r" + std::string(kRest));
  EXPECT_EQ(RunForm(screen, kAnyJob).params().Formula, "x^(-2)");
  const auto refused = FormAfter("x+1\x1bx*-y\r");
  ExpectRefused(refused->Screen(), BadFormula{"", "x*-y", 3, "a sign cannot follow \"*\""});
}

}  // namespace
}  // namespace hillcast
