#include "console/frames.h"

#include <gtest/gtest.h>

#include "console/screen_model.h"
#include "screen_test_support.h"

namespace hillcast {
namespace {

using testing::Colours;

std::uint8_t CharAt(const Console& console, int column, int row) {
  return console.Screen().At(column, row).ch;
}

class DrawBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Something inside the frame that must survive it.
    screen_.MoveTo(5, 4);
    screen_.Write("keep");
    screen_.SetForeground(3);
    screen_.SetBackground(1);
  }
  void ExpectFrame(int left, int top, int right, int bottom) {
    EXPECT_EQ(CharAt(screen_, left, top), kTopLeft);
    EXPECT_EQ(CharAt(screen_, right, top), kTopRight);
    EXPECT_EQ(CharAt(screen_, left, bottom), kBottomLeft);
    EXPECT_EQ(CharAt(screen_, right, bottom), kBottomRight);
    for (int column = left + 1; column < right; ++column) {
      EXPECT_EQ(CharAt(screen_, column, top), kHorizontal) << column;
      EXPECT_EQ(CharAt(screen_, column, bottom), kHorizontal) << column;
    }
    for (int row = top + 1; row < bottom; ++row) {
      EXPECT_EQ(CharAt(screen_, left, row), kVertical) << row;
      EXPECT_EQ(CharAt(screen_, right, row), kVertical) << row;
    }
    EXPECT_EQ(testing::ColoursAt(screen_.Screen(), left, top), (Colours{3, 1}));
    EXPECT_EQ(screen_.Screen().TextAt(5, 4, 4), "keep");
    EXPECT_EQ(CharAt(screen_, right + 1, top), ' ');
    EXPECT_EQ(CharAt(screen_, left, bottom + 1), ' ');
  }
  ScreenModel screen_;
};

TEST_F(DrawBoxTest, DrawsCornersAndEdgesAroundAnUntouchedInside) {
  DrawBox(screen_, 2, 3, 12, 7);
  ExpectFrame(2, 3, 12, 7);
}

TEST_F(DrawBoxTest, ReversedCornersGiveTheSameFrame) {
  DrawBox(screen_, 12, 7, 2, 3);
  ExpectFrame(2, 3, 12, 7);
}

TEST_F(DrawBoxTest, ATwoByTwoBoxIsFourCorners) {
  DrawBox(screen_, 20, 10, 21, 11);
  ExpectFrame(20, 10, 21, 11);
}

TEST(ClearField, BlanksTheCellsFromFirstToLastInTheCurrentColours) {
  ScreenModel screen;
  screen.MoveTo(1, 5);
  screen.Write("abcdefgh");
  screen.SetForeground(15);
  screen.SetBackground(3);
  ClearField(screen, 3, 5, 6);
  EXPECT_EQ(screen.Screen().TextAt(1, 5, 8), "ab    gh");
  EXPECT_TRUE(testing::RunHasColours(screen.Screen(), 3, 5, 6, Colours{15, 3}));
  EXPECT_EQ(testing::ColoursAt(screen.Screen(), 2, 5), (Colours{7, 0}));
  EXPECT_EQ(testing::ColoursAt(screen.Screen(), 7, 5), (Colours{7, 0}));
}

TEST(ClearField, DoesNothingWhenFirstIsPastLast) {
  ScreenModel screen;
  screen.MoveTo(1, 5);
  screen.Write("abcdefgh");
  screen.SetBackground(3);
  ClearField(screen, 6, 5, 5);
  EXPECT_EQ(screen.Screen().TextAt(1, 5, 8), "abcdefgh");
  EXPECT_TRUE(testing::RunHasColours(screen.Screen(), 1, 5, 8, Colours{7, 0}));
}

}  // namespace
}  // namespace hillcast
