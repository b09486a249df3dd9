/*
 * Runs the form on a screen model fed with scripted keys, and checks both the parameters it
 * returns and what it leaves on the screen. A complete script yields a job; one that runs out ends
 * in ConsoleBreak, which the tests use to stop the form at the field it is waiting for. Cursor,
 * stripe and message row then show how it treated the last line. The job itself is prepared by a
 * function handed to the form, which JobRefusalTest replaces to have a finished form turned down.
 */
#include "console/form.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/form_layout.h"
#include "console/screen_model.h"
#include "formula/check_formula.h"
#include "key_script.h"
#include "output/output_names.h"
#include "screen_test_support.h"

namespace hillcast {
namespace {

using testing::Colours;
using testing::RunHasColours;

// Eight acceptable lines, one per field.
constexpr const char* kFormula = "2*sin(x)+z^2\r";
// Lines for x1, z1, x2, z2, Xsteps and Zsteps, in the order the form asks. JobRefusalTest depends
// on the 10 for Xsteps.
constexpr const char* kNumbers = "-1\r-2\r1\r2\r10\r20\r";
constexpr const char* kName = "demo\r";

// The message row between its two borders, columns 2 to 79.
const std::string kBlankMessageRow(78, ' ');

// Holds a fresh screen and the job preparer, with helpers that either complete the form or stop it
// at a field.
class FormTest : public ::testing::Test {
 protected:
  // Types `keys` and runs the form; a script that runs out ends in a break.
  RunParameters Fill(const std::string& keys) {
    testing::TypeKeys(*screen_, keys);
    return RunForm(*screen_, prepare_).params();
  }
  // The keys must not complete the form: the check needs the break that comes when they run out.
  // The cursor then stands in the first column of the field being asked, which also shows that
  // nothing typed is left pending there.
  void ExpectWaitingAt(const std::string& keys, const FieldPlace& place) {
    testing::TypeKeys(*screen_, keys);
    EXPECT_THROW(RunForm(*screen_, prepare_), ConsoleBreak);
    EXPECT_EQ(Screen().Cursor(), (CursorPosition{place.first_column, place.row}));
  }
  std::string MessageRow() const { return Screen().TextAt(2, kMessageRow, 78); }
  // Both end columns belong to the stripe, hence the + 1.
  std::string StripeText(const FieldPlace& place) const {
    return Screen().TextAt(place.first_column, place.row,
                           place.last_column - place.first_column + 1);
  }
  std::string BlankStripe(const FieldPlace& place) const {
    return std::string(static_cast<std::size_t>(place.last_column - place.first_column + 1), ' ');
  }
  const TextScreen& Screen() const { return screen_->Screen(); }

  // Tests that loop over cases call this, since a break leaves the form half filled on the old
  // screen.
  void Reset() { screen_ = std::make_unique<ScreenModel>(); }

  std::unique_ptr<ScreenModel> screen_ = std::make_unique<ScreenModel>();
  // kNoSpaceCheck is static, so the lambda needs no capture. A derived fixture can assign another
  // preparer before the form runs.
  JobPreparer prepare_ = [](const FieldTexts& texts) { return PrepareJob(texts, kNoSpaceCheck); };
  static inline const JobOptions kNoSpaceCheck{2, 1, false};
};

// The formula keeps its blanks, while the other fields are converted: $10 is 16, 70000 keeps its
// low 16 bits, 4464, and the name loses its extension.
TEST_F(FormTest, AcceptedFieldsBecomeTheRunParameters) {
  const RunParameters params =
      Fill(std::string("  2*sin(x) + z^2 \r") + "-1\r-2.5E1\r1\r.5\r$10\r70000\rscene.pov\r");
  EXPECT_EQ(params.Formula, "  2*sin(x) + z^2 ");
  EXPECT_EQ(params.x1, -1.0L);
  EXPECT_EQ(params.z1, -25.0L);
  EXPECT_EQ(params.x2, 1.0L);
  EXPECT_EQ(params.z2, 0.5L);
  EXPECT_EQ(params.Xsteps, 16);
  EXPECT_EQ(params.Zsteps, 4464);
  EXPECT_EQ(params.SceneName, "scene");
  EXPECT_EQ(Screen().Foreground(), 15);
  EXPECT_EQ(Screen().Background(), 3);
  EXPECT_EQ(MessageRow(), kBlankMessageRow);
}

TEST_F(FormTest, EnterAloneWaitsAtTheSamePlace) {
  // Entry i holds the accepted lines for the fields before field i, so the form arrives there with
  // nothing typed yet. There must be one entry per field place.
  const std::string before[] = {"",
                                kFormula,
                                std::string(kFormula) + "1\r",
                                std::string(kFormula) + "1\r2\r",
                                std::string(kFormula) + "1\r2\r3\r",
                                std::string(kFormula) + "1\r2\r3\r4\r",
                                std::string(kFormula) + "1\r2\r3\r4\r5\r",
                                std::string(kFormula) + kNumbers};
  for (std::size_t field = 0; field < kFieldPlaces.size(); ++field) {
    SCOPED_TRACE(FieldRules()[field].prompt);
    Reset();
    ExpectWaitingAt(before[field] + "\r\r", kFieldPlaces[field]);
  }
}

TEST_F(FormTest, AnUnreadableNumberBlanksOnlyTheStripeAndIsAskedAgainSilently) {
  const FieldPlace& x1 = PlaceOf(Field::kX1);
  const std::string typed = "1.5x" + std::string(40, '7');  // runs past the stripe
  ExpectWaitingAt(kFormula + typed + "\r", x1);
  EXPECT_EQ(StripeText(x1), BlankStripe(x1));
  EXPECT_TRUE(RunHasColours(Screen(), x1.first_column, x1.row, x1.last_column, Colours{15, 3}));
  // The stripe is 29 columns wide, from 11 to 39, and 44 characters were typed. The last 15
  // therefore land in columns 40 to 54 and stay there, since blanking covers the stripe alone.
  EXPECT_EQ(Screen().TextAt(40, 12, 15), typed.substr(29, 15));
  EXPECT_EQ(MessageRow(), kBlankMessageRow);
}

TEST_F(FormTest, NumberLinesAreConvertedAsTyped) {
  struct Case {
    // May hold several lines: those before the last are passed over, and the last gives the value.
    const char* x1_lines;
    Extended x1;
  };
  const Case cases[] = {
      {" 1.5\r", 1.5L},
      {"1.5 \r3\r", 3.0L},  // a trailing blank is unreadable
      {"1,5\r4\r", 4.0L},
      {"\r\r2.5E1\r", 25.0L},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x1_lines);
    Reset();
    const RunParameters params =
        Fill(std::string(kFormula) + c.x1_lines + "2\r3\r4\r5\r6\r" + kName);
    EXPECT_EQ(params.x1, c.x1);
    // Shows that the x1 lines were used up exactly and that the next line went to z1.
    EXPECT_EQ(params.z1, 2.0L);
  }
}

// Unlike unreadable text, these lines are numbers but have unusable values, so the form gives a
// reason. 1e39 is beyond the Real6 range, and 65536 is positive as typed but has 0 in its low 16
// bits.
TEST_F(FormTest, RefusedNumbersShowWhyAndAreAskedAgain) {
  struct Case {
    const char* name;
    std::string keys;
    Field field;
  };
  const Case cases[] = {
      {"real without a Real6 form", std::string(kFormula) + "1e39\r", Field::kX1},
      {"no cells", std::string(kFormula) + "1\r2\r3\r4\r0\r", Field::kXsteps},
      {"negative cells", std::string(kFormula) + "1\r2\r3\r4\r5\r-3\r", Field::kZsteps},
      {"low 16 bits zero", std::string(kFormula) + "1\r2\r3\r4\r65536\r", Field::kXsteps},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    const FieldPlace& place = PlaceOf(c.field);
    ExpectWaitingAt(c.keys, place);
    EXPECT_NE(MessageRow(), kBlankMessageRow);
    // Messages start in column 3, one blank after the border.
    EXPECT_EQ(Screen().At(2, kMessageRow).ch, ' ');
    EXPECT_NE(Screen().At(3, kMessageRow).ch, ' ');
    EXPECT_EQ(testing::ColoursAt(Screen(), 3, kMessageRow), (Colours{12, 0}));
    EXPECT_EQ(StripeText(place), BlankStripe(place));
  }
}

TEST_F(FormTest, TheMessageGoesOnceTheFieldIsAccepted) {
  // The refused 1e39 puts up a message, the 1 that follows is accepted, and the form has moved on
  // to z1.
  ExpectWaitingAt(std::string(kFormula) + "1e39\r1\r", PlaceOf(Field::kZ1));
  EXPECT_EQ(MessageRow(), kBlankMessageRow);
  // Clearing the message must leave the side borders of the panel standing.
  EXPECT_EQ(Screen().At(1, kMessageRow).ch, 0xba);
  EXPECT_EQ(Screen().At(80, kMessageRow).ch, 0xba);
}

TEST_F(FormTest, ARefusedFormulaShowsItsMessageAndColumn) {
  const std::string refused = "2+*x";
  // The expected text is built from the checker's own answer, so the test follows changes in its
  // wording and column.
  const std::optional<FormulaProblem> problem = CheckFormula(refused);
  ASSERT_TRUE(problem.has_value());
  ExpectWaitingAt(refused + "\r", PlaceOf(Field::kFormula));
  const std::string expected =
      "column " + std::to_string(problem->column) + ": " + problem->message;
  EXPECT_EQ(Screen().TextAt(3, kMessageRow, static_cast<int>(expected.size())), expected);
  EXPECT_EQ(StripeText(PlaceOf(Field::kFormula)), BlankStripe(PlaceOf(Field::kFormula)));
}

TEST_F(FormTest, ARefusedFormulaCanBeBroughtBackAndMended) {
  // Ctrl+F brings the refused line back to be mended.
  const RunParameters params = Fill("2+x*\r\x06z\r" + std::string(kNumbers) + kName);
  EXPECT_EQ(params.Formula, "2+x*z");
  EXPECT_EQ(MessageRow(), kBlankMessageRow);
}

// The extension is removed and the rest cut to eight characters. Where the first line is refused,
// a second one supplies the name, so the result shows which line was taken.
TEST_F(FormTest, TheNameIsCutAndChecked) {
  struct Case {
    const char* lines;
    const char* name;
  };
  const Case cases[] = {
      {"scene.pov\r", "scene"}, {"mountainview\r", "mountain"}, {"abcdefghijklmnop\r", "abcdefgh"},
      {".pov\rok\r", "ok"},    // an empty name is refused
      {"a b\rab\r", "ab"},     // so is a blank inside
      {"colors\rab\r", "ab"},  // and a name that hides colors.inc
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    Reset();
    EXPECT_EQ(Fill(std::string(kFormula) + kNumbers + c.lines).SceneName, c.name);
    EXPECT_EQ(MessageRow(), kBlankMessageRow);
  }
}

TEST_F(FormTest, ARefusedNameShowsWhyAndIsAskedAgain) {
  // Stops the test if the name is not refused, because the message is read through the optional
  // below.
  ASSERT_TRUE(CheckSceneName("a b").has_value());
  ExpectWaitingAt(std::string(kFormula) + kNumbers + "a b\r", PlaceOf(Field::kName));
  const std::string expected = *CheckSceneName("a b");
  EXPECT_EQ(Screen().TextAt(3, kMessageRow, static_cast<int>(expected.size())), expected);
}

// With a format whose file goes alone to other programs (--format stl on
// the command line), the name field takes a word POV-Ray reserves; with
// POV-Ray's files it asks again.
TEST_F(FormTest, TheNameFieldAsksWhatTheFormatsFilesAsk) {
  JobOptions stl = kNoSpaceCheck;
  stl.format = MeshFormat::kStl;
  const JobPreparer prepare = [&](const FieldTexts& texts) { return PrepareJob(texts, stl); };
  testing::TypeKeys(*screen_, std::string(kFormula) + kNumbers + "box\r");
  // Both the preparer and the name rule must be told that the file goes alone. The second half
  // uses the fixture's preparer and the form's default rule, under which the same name is refused.
  EXPECT_EQ(RunForm(*screen_, prepare, NameUse::kFileAlone).params().SceneName, "box");
  Reset();
  ExpectWaitingAt(std::string(kFormula) + kNumbers + "box\r", PlaceOf(Field::kName));
  EXPECT_NE(MessageRow().find("\"box\" is a word POV-Ray reserves"), std::string::npos);
}

// Uses a preparer that counts its calls and turns the job down while Xsteps is the text 10, as in
// kNumbers. Other jobs go to the real PrepareJob.
class JobRefusalTest : public FormTest {
 protected:
  void SetUp() override {
    prepare_ = [this](const FieldTexts& texts) -> PreparedJob {
      ++checks_;
      if (texts[static_cast<std::size_t>(Field::kXsteps)] == "10") {
        return JobRefusal{{}, false, 0, "too many cells for this disk"};
      }
      return PrepareJob(texts, kNoSpaceCheck);
    };
  }
  int checks_ = 0;
};

TEST_F(JobRefusalTest, ShowsTheMessageAndAsksTheNumbersAgain) {
  // The refusal comes after the name, and the form returns to x1. The 5 and 6 are taken as x1 and
  // z1, so it waits at x2 with the message still shown.
  ExpectWaitingAt(std::string(kFormula) + kNumbers + kName + "5\r6\r", PlaceOf(Field::kX2));
  EXPECT_EQ(Screen().TextAt(3, kMessageRow, 28), "too many cells for this disk");
  EXPECT_EQ(StripeText(PlaceOf(Field::kX2)), BlankStripe(PlaceOf(Field::kX2)));
}

// After the refusal the script holds six numbers and no formula or name, so completing the form
// proves that those two were kept.
TEST_F(JobRefusalTest, KeepsTheFormulaAndTheNameAndTakesTheNewNumbers) {
  const RunParameters params =
      Fill(std::string(kFormula) + kNumbers + kName + "-3\r-4\r3\r4\r5\r6\r");
  // One call for the refused job and one for the job with 5 steps.
  EXPECT_EQ(checks_, 2);
  EXPECT_EQ(params.Formula, "2*sin(x)+z^2");
  EXPECT_EQ(params.SceneName, "demo");
  EXPECT_EQ(params.x1, -3.0L);
  EXPECT_EQ(params.Xsteps, 5);
  EXPECT_EQ(params.Zsteps, 6);
  EXPECT_EQ(MessageRow(), kBlankMessageRow);
}

}  // namespace
}  // namespace hillcast
