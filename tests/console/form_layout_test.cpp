/*
 * Draws the empty form on a screen model and checks the result cell by cell: frames, title,
 * prompts, input stripes, progress box and the colours left for typing. The fixture draws it once
 * before each test over a screen that already holds other text and colours. Places are given as
 * column, then row, both counted from 1. Expected places are written out as numbers, so a change
 * of the layout must be repeated here.
 */
#include "console/form_layout.h"

#include <gtest/gtest.h>

#include "console/frames.h"
#include "console/screen_model.h"
#include "screen_test_support.h"

namespace hillcast {
namespace {

using testing::Colours;
using testing::ColoursAt;
using testing::RunHasColours;

// The foreground comes first, then the background.
constexpr Colours kFrameColours{3, 0};
constexpr Colours kPromptColours{15, 0};
constexpr Colours kStripeColours{15, 3};

class FormLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Left-overs of an earlier screen must not show through.
    screen_.SetBackground(4);
    screen_.Clear();
    screen_.Write("junk");
    DrawForm(screen_);
  }
  const TextScreen& Screen() const { return screen_.Screen(); }
  ScreenModel screen_;
};

TEST_F(FormLayoutTest, TitlePanelHoldsTheTitleAndTheCreditLine) {
  EXPECT_EQ(Screen().At(1, 1).ch, kTopLeft);
  EXPECT_EQ(Screen().At(80, 5).ch, kBottomRight);
  EXPECT_EQ(ColoursAt(Screen(), 1, 1), kFrameColours);
  EXPECT_EQ(Screen().TextAt(32, 2, 12), "HILLCAST 2.1");
  EXPECT_TRUE(RunHasColours(Screen(), 32, 2, 43, Colours{11, 0}));
  EXPECT_EQ(Screen().TextAt(23, 3, 32), std::string(kCreditLine));
  EXPECT_NE(Screen().At(23, 3).ch, ' ');
  EXPECT_NE(Screen().At(54, 3).ch, ' ');
  // The credit line fills columns 23 to 54 exactly; a blank in column 55 shows that it is not cut
  // short by the 32 characters read above.
  EXPECT_EQ(Screen().At(55, 3).ch, ' ');
  EXPECT_TRUE(RunHasColours(Screen(), 23, 3, 54, kFrameColours));
  // The 78 columns between the two side borders.
  EXPECT_EQ(Screen().TextAt(2, 4, 78), std::string(78, ' '));
}

TEST_F(FormLayoutTest, InputPanelFramesTheFields) {
  EXPECT_EQ(Screen().At(1, 6).ch, kTopLeft);
  EXPECT_EQ(Screen().At(80, 6).ch, kTopRight);
  EXPECT_EQ(Screen().At(1, 24).ch, kBottomLeft);
  EXPECT_EQ(Screen().At(80, 24).ch, kBottomRight);
  EXPECT_EQ(Screen().At(1, 15).ch, kVertical);
  EXPECT_EQ(ColoursAt(Screen(), 80, 15), kFrameColours);
  EXPECT_EQ(Screen().TextAt(1, 25, 80), std::string(80, ' '));
}

TEST_F(FormLayoutTest, EveryPromptAndStripeStandsAtItsPlaceInItsColours) {
  // Written out here rather than taken from the tables the form draws from.
  struct Expected {
    const char* prompt;
    int prompt_column, row, first_column, last_column;
  } fields[] = {
      {"f(x,z)=", 3, 10, 11, 78},  {"x1    =", 3, 12, 11, 39},  {"z1    =", 41, 12, 50, 78},
      {"x2    =", 3, 14, 11, 39},  {"z2    =", 41, 14, 50, 78}, {"Xsteps=", 3, 16, 11, 39},
      {"Zsteps=", 41, 16, 50, 78}, {"Name  :", 3, 18, 11, 78},
  };
  for (const Expected& field : fields) {
    SCOPED_TRACE(field.prompt);
    // The prompts are seven characters wide, so the colour run below ends at the prompt column
    // plus 6.
    EXPECT_EQ(Screen().TextAt(field.prompt_column, field.row, 7), field.prompt);
    EXPECT_TRUE(RunHasColours(Screen(), field.prompt_column, field.row, field.prompt_column + 6,
                              kPromptColours));
    EXPECT_TRUE(
        RunHasColours(Screen(), field.first_column, field.row, field.last_column, kStripeColours));
    // The cells on both sides of a stripe must be black, which pins its exact width.
    EXPECT_EQ(ColoursAt(Screen(), field.first_column - 1, field.row).background, 0);
    EXPECT_EQ(ColoursAt(Screen(), field.last_column + 1, field.row).background, 0);
  }
}

TEST_F(FormLayoutTest, ProgressBoxShowsDoneAndPercent) {
  EXPECT_EQ(Screen().At(3, 21).ch, kTopLeft);
  EXPECT_EQ(Screen().At(15, 23).ch, kBottomRight);
  EXPECT_EQ(ColoursAt(Screen(), 15, 22), kFrameColours);
  // The box spans columns 3 to 15, so these eleven characters are its whole inside, with blanks
  // left before the percent sign for the number.
  EXPECT_EQ(Screen().TextAt(4, 22, 11), " DONE    % ");
  EXPECT_TRUE(RunHasColours(Screen(), 5, 22, 13, kPromptColours));
  // From column 16, 64 blanks reach column 79, and the panel's right border stands in column 80.
  EXPECT_EQ(Screen().TextAt(16, 22, 65), std::string(64, ' ') + "\xba");
}

// Whatever is written next without setting colours appears in those of the stripes.
TEST_F(FormLayoutTest, LeavesTheColoursAtWhiteOnCyan) {
  EXPECT_EQ(Screen().Foreground(), 15);
  EXPECT_EQ(Screen().Background(), 3);
}

}  // namespace
}  // namespace hillcast
