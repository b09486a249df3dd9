/*
 * Exercises an 80 by 25 text screen with 1-based columns and rows: the tests move, write and set
 * colours, then read back cells, colours and the cursor. Each case builds a fresh TextScreen and
 * relies on its starting state, with the cursor at (1, 1) and foreground 7 on background 0 or
 * whatever the test sets. Order matters, because writes, scrolls and clears use the colours
 * current at that moment.
 */
#include "console/text_screen.h"

#include <gtest/gtest.h>

#include <cstring>

#include "screen_test_support.h"

namespace hillcast {
namespace {

using testing::Colours;
using testing::ColoursAt;

TEST(TextScreen, WritingPastColumn80GoesOnAtColumn1OfTheNextRow) {
  TextScreen screen;
  screen.MoveTo(79, 3);
  screen.Write("abc");
  EXPECT_EQ(screen.TextAt(79, 3, 2), "ab");
  EXPECT_EQ(screen.TextAt(1, 4, 1), "c");
  EXPECT_EQ(screen.Cursor(), (CursorPosition{2, 4}));
}

TEST(TextScreen, LineEndOnTheLastRowScrollsUpAndBlanksInTheCurrentColours) {
  TextScreen screen;
  screen.MoveTo(1, 1);
  screen.Write("top");
  // Row 25 is the last, so the line end below must lift "bottom" to row 24 and push "top" off the
  // screen.
  screen.MoveTo(5, 25);
  screen.Write("bottom");
  screen.SetBackground(3);
  screen.WriteLineEnd();
  EXPECT_EQ(screen.TextAt(1, 1, 3), "   ");
  EXPECT_EQ(screen.TextAt(5, 24, 6), "bottom");
  EXPECT_EQ(screen.TextAt(5, 25, 6), "      ");
  EXPECT_EQ(ColoursAt(screen, 1, 25), (Colours{7, 3}));
  EXPECT_EQ(screen.Cursor(), (CursorPosition{1, 25}));
}

TEST(TextScreen, LineEndAboveTheLastRowDoesNotScroll) {
  TextScreen screen;
  screen.Write("top");
  screen.MoveTo(40, 24);
  screen.WriteLineEnd();
  EXPECT_EQ(screen.TextAt(1, 1, 3), "top");
  EXPECT_EQ(screen.Cursor(), (CursorPosition{1, 25}));
}

TEST(TextScreen, WritingTheLastCellScrolls) {
  TextScreen screen;
  screen.Write("top");
  screen.MoveTo(80, 25);
  screen.Write("z");
  // The wrap happens as soon as column 80 is filled, so "z" is already one row higher and the
  // cursor is on a blank row.
  EXPECT_EQ(screen.TextAt(80, 24, 1), "z");
  EXPECT_EQ(screen.TextAt(1, 1, 3), "   ");
  EXPECT_EQ(screen.Cursor(), (CursorPosition{1, 25}));
}

TEST(TextScreen, MovesOffTheScreenLeaveTheCursorWhereItIs) {
  // One step beyond each edge (left, right, top, bottom), then both coordinates negative.
  const CursorPosition off_screen[] = {{0, 5}, {81, 5}, {5, 0}, {5, 26}, {-1, -1}};
  for (const CursorPosition target : off_screen) {
    TextScreen screen;
    screen.MoveTo(7, 8);
    screen.MoveTo(target.column, target.row);
    EXPECT_EQ(screen.Cursor(), (CursorPosition{7, 8})) << target.column << "," << target.row;
  }
}

TEST(TextScreen, ClearFillsWithTheCurrentColoursAndHomesTheCursor) {
  TextScreen screen;
  screen.MoveTo(30, 10);
  screen.Write("x");
  screen.SetForeground(3);
  screen.SetBackground(1);
  screen.Clear();
  EXPECT_EQ(screen.TextAt(30, 10, 1), " ");
  EXPECT_TRUE(testing::RunHasColours(screen, 1, 25, 80, Colours{3, 1}));
  EXPECT_EQ(screen.Cursor(), (CursorPosition{1, 1}));
}

TEST(TextScreen, ForegroundOf16AndMoreBlinksInItsLowFourBits) {
  struct Case {
    int set;
    int colour;
    bool blink;
  };
  // 135 is 128 + 7, so colour 7 blinks; 16 has low bits 0, so black blinks.
  const Case cases[] = {
      {7, 7, false}, {15, 15, false}, {135, 7, true}, {16, 0, true}, {31, 15, true}};
  for (const Case& c : cases) {
    TextScreen screen;
    screen.SetForeground(c.set);
    screen.Write("x");
    EXPECT_EQ(screen.At(1, 1).foreground, c.colour) << c.set;
    EXPECT_EQ(screen.At(1, 1).blink, c.blink) << c.set;
  }
}

TEST(TextScreen, BackgroundKeepsItsLowThreeBits) {
  TextScreen screen;
  // 11 is binary 1011; dropping the 8 leaves 3.
  screen.SetBackground(11);
  EXPECT_EQ(screen.Background(), 3);
}

TEST(TextScreen, IntegersAreRightAlignedInTheirField) {
  struct Case {
    long value;
    int width;
    const char* text;
  };
  // The sign takes up width, and 1234 overflows its field of 3 uncut.
  const Case cases[] = {
      {0, 3, "  0"}, {42, 3, " 42"}, {100, 3, "100"}, {1234, 3, "1234"}, {-5, 3, " -5"}};
  for (const Case& c : cases) {
    TextScreen screen;
    screen.WriteInteger(c.value, c.width);
    EXPECT_EQ(screen.TextAt(1, 1, 5),
              std::string(c.text) + std::string(5 - std::strlen(c.text), ' '));
  }
}

}  // namespace
}  // namespace hillcast
