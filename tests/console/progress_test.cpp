#include "console/console_progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <utility>
#include <vector>

#include "console/end_sequence.h"
#include "console/form_layout.h"
#include "console/screen_model.h"
#include "screen_test_support.h"

namespace hillcast {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using testing::Colours;

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DrawForm(screen_);
    screen_.MoveTo(1, 19);  // where the name's line end left the cursor
    screen_.SetForeground(15);
    screen_.SetBackground(0);
  }
  std::string Figure() const { return screen_.Screen().TextAt(kProgressColumn, kProgressRow, 3); }
  ScreenModel screen_;
};

TEST_F(ProgressTest, EveryFigureIsWrittenIntoTheBoxInWhiteOnBlack) {
  ConsoleProgress progress(screen_, hours(1));
  for (const auto& [figure, shown] :
       std::vector<std::pair<int, const char*>>{{0, "  0"}, {5, "  5"}, {42, " 42"}, {99, " 99"}}) {
    progress.ShowFigure(figure, 1);
    EXPECT_EQ(Figure(), shown);
  }
  EXPECT_TRUE(testing::RunHasColours(screen_.Screen(), kProgressColumn, kProgressRow,
                                     kProgressColumn + 2, Colours{15, 0}));
  EXPECT_EQ(screen_.Screen().TextAt(5, kProgressRow, 9), "DONE  99%");
  progress.ShowDone();
  EXPECT_EQ(Figure(), "100");
}

TEST_F(ProgressTest, TheTerminalIsUpdatedAtAHumanRateNotPerCell) {
  ConsoleProgress progress(screen_, hours(1));
  for (int cell = 0; cell < 1000; ++cell) progress.ShowFigure(cell / 10, 1);
  progress.EndRow();
  EXPECT_EQ(screen_.presents(), 1);
  progress.ShowDone();
  EXPECT_EQ(screen_.presents(), 2);

  ConsoleProgress every_time(screen_, milliseconds(0));
  every_time.ShowFigure(1, 1);
  every_time.EndRow();
  EXPECT_EQ(screen_.presents(), 4);
}

// A slow row is written only once it is sampled whole; the figures the
// workers reach meanwhile go into the box at once, and the box never goes
// back when the writer's own figures follow.
TEST_F(ProgressTest, FiguresAheadOfTheWriterAreShownAtOnceAndNeverUndone) {
  ConsoleProgress progress(screen_, hours(1));
  progress.ShowFigure(0, 1);
  progress.EndRow();  // a format that writes its cells itself: the cursor is below
  const int presents = screen_.presents();
  progress.ShowFigureAhead(-1);  // nothing sampled yet: the screen is kept alive all the same
  EXPECT_EQ(Figure(), "  0");
  EXPECT_EQ(screen_.presents(), presents + 1);
  EXPECT_EQ(screen_.Screen().Cursor(), (CursorPosition{1, 23}));
  for (const auto& [ahead, shown] : std::vector<std::pair<int, const char*>>{
           {12, " 12"}, {40, " 40"}, {40, " 40"}, {9, " 40"}}) {
    progress.ShowFigureAhead(ahead);
    EXPECT_EQ(Figure(), shown) << ahead;
  }
  EXPECT_EQ(screen_.presents(), presents + 5);  // every one, though the interval is an hour
  EXPECT_EQ(screen_.Screen().Cursor(), (CursorPosition{13, kProgressRow}));
  // The writer's figures below the one shown ahead leave the box alone, but
  // the cursor stands behind the figure as after any figure: the row's line
  // end goes to the row below the box, not further down.
  for (const auto& [figure, shown] : std::vector<std::pair<int, const char*>>{
           {20, " 40"}, {39, " 40"}, {40, " 40"}, {41, " 41"}, {55, " 55"}}) {
    screen_.MoveTo(1, 23);
    progress.ShowFigure(figure, 1);
    EXPECT_EQ(Figure(), shown) << figure;
    EXPECT_EQ(screen_.Screen().Cursor(), (CursorPosition{13, kProgressRow})) << figure;
  }
  progress.EndRow();
  EXPECT_EQ(screen_.Screen().Cursor(), (CursorPosition{1, 23}));
  screen_.BreakAfter(0);
  EXPECT_THROW(progress.ShowFigureAhead(60), ConsoleBreak);
  EXPECT_EQ(Figure(), " 55");
}

TEST_F(ProgressTest, RowEndsWalkDownAndScrollOnTheLastRow) {
  ConsoleProgress progress(screen_, hours(1));
  progress.ShowFigure(0, 1);
  progress.EndRow();
  EXPECT_EQ(screen_.Screen().Cursor(), (CursorPosition{1, 23}));
  progress.EndRow();
  progress.EndRow();
  EXPECT_EQ(screen_.Screen().Cursor(), (CursorPosition{1, 25}));
  EXPECT_EQ(screen_.Screen().TextAt(1, 1, 1), "\xc9");
  progress.EndRow();
  EXPECT_EQ(screen_.Screen().TextAt(1, 1, 1), "\xba");  // the title panel moved up
  EXPECT_EQ(screen_.Screen().TextAt(5, kProgressRow - 1, 4), "DONE");
}

TEST_F(ProgressTest, ABreakStopsTheSweepBeforeItWrites) {
  ConsoleProgress progress(screen_, hours(1));
  progress.ShowFigure(7, 1);
  screen_.BreakAfter(0);
  EXPECT_THROW(progress.ShowFigure(8, 2), ConsoleBreak);
  EXPECT_THROW(progress.EndRow(), ConsoleBreak);
  EXPECT_THROW(progress.ShowDone(), ConsoleBreak);
  EXPECT_EQ(Figure(), "  7");
}

TEST(EndSequence, ReadyToneWaitAndFarewellLeaveTheKeyWaiting) {
  ScreenModel screen;
  DrawForm(screen);
  screen.SetForeground(15);
  screen.SetBackground(0);
  screen.Type("q");
  RunEndSequence(screen);
  EXPECT_EQ(screen.keys_left(), 1u);
  EXPECT_EQ(screen.tones(), (std::vector<std::pair<int, int>>{{500, 200}}));
  const TextScreen& shown = screen.Screen();
  EXPECT_EQ(shown.TextAt(1, 1, 37), "Thanx for using HILLCAST. Goodbye... ");
  for (int column = 1; column <= 36; ++column) {
    EXPECT_EQ(shown.At(column, 1).blink, column >= 27) << column;
    EXPECT_EQ(testing::ColoursAt(shown, column, 1), (Colours{7, 0})) << column;
  }
  EXPECT_EQ(shown.TextAt(1, 22, 80), std::string(80, ' '));
  EXPECT_EQ(shown.Cursor(), (CursorPosition{1, 2}));
  EXPECT_EQ(shown.Foreground(), 7);
  EXPECT_FALSE(shown.Blinking());
}

TEST(EndSequence, ShowsTheReadyLineInLightRedBeforeTheWait) {
  ScreenModel screen;
  DrawForm(screen);
  screen.SetForeground(15);
  screen.SetBackground(0);
  EXPECT_THROW(RunEndSequence(screen), ConsoleBreak);  // no key comes: the user breaks
  EXPECT_EQ(screen.Screen().TextAt(40, 22, 29), "Ready! Press any key to exit.");
  EXPECT_TRUE(testing::RunHasColours(screen.Screen(), 40, 22, 68, Colours{12, 0}));
  EXPECT_EQ(screen.tones().size(), 1u);
}

}  // namespace
}  // namespace hillcast
