/*
 * Scripts keys into an in-memory console and checks what ReadLine makes of them: the returned
 * text, the echo on the screen and the previous line kept in LineMemory for the copying keys. The
 * keys are queued in full before the reading starts. A script without Enter ends in ConsoleBreak,
 * because the model breaks once its keys run out. A separate table checks how terminal codes
 * become editing keys.
 */
#include "console/line_input.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <string>

#include "console/key_codes.h"
#include "console/screen_model.h"
#include "key_script.h"
#include "screen_test_support.h"

namespace hillcast {
namespace {

class LineInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_.SetForeground(15);
    screen_.SetBackground(3);
    screen_.MoveTo(11, 10);
    memory_.previous = "previous";
  }
  std::string Read(std::string_view keys) {
    testing::TypeKeys(screen_, keys);
    return ReadLine(screen_, memory_);
  }
  std::string Row(int row) const { return screen_.Screen().TextAt(1, row, 80); }
  ScreenModel screen_;
  LineMemory memory_;
};

TEST_F(LineInputTest, EditingKeysShapeTheLineAndItsEcho) {
  struct Case {
    const char* name;
    const char* keys;
    const char* line;
  };
  // Copying takes the character of "previous" at the index equal to the current length: after
  // "abc" that is index 3, 'v', and after "ab" Ctrl+F adds "evious".
  const Case cases[] = {
      {"plain", "abc\r", "abc"},
      {"backspace erases the last", "abd\bc\r", "abc"},
      {"backspace on an empty line", "\b\bab\r", "ab"},
      {"escape erases the line",
       "xyz\x1b"
       "ab\r",
       "ab"},
      {"ctrl-d copies one", "\x04\x04\r", "pr"},
      {"ctrl-d copies from the same position", "abc\x04\r", "abcv"},
      {"ctrl-f copies the rest", "ab\x06\r", "abevious"},
      {"nothing left to copy", "previousXY\x04\x06\r", "previousXY"},
      {"other keys are ignored",
       "a\x10"
       "b\r",
       "ab"},
      {"blanks are kept", "  \r", "  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A line that is not empty replaces memory_.previous, so "previous" has to be restored before
    // each case.
    SetUp();
    screen_.Clear();
    screen_.MoveTo(11, 10);
    const std::string line = Read(c.keys);
    EXPECT_EQ(line, c.line);
    // The echo shows the line; erased characters leave blanks behind.
    EXPECT_EQ(screen_.Screen().TextAt(11, 10, 12), (line + std::string(12, ' ')).substr(0, 12));
  }
}

TEST_F(LineInputTest, EnterWritesALineEnd) {
  Read("abc\r");
  EXPECT_EQ(screen_.Screen().Cursor(), (CursorPosition{1, 11}));
}

TEST_F(LineInputTest, EchoIsInTheCurrentColours) {
  Read("abc\r");
  EXPECT_TRUE(testing::RunHasColours(screen_.Screen(), 11, 10, 13, testing::Colours{15, 3}));
}

TEST_F(LineInputTest, TheLineHoldsAtMost126CharactersAndTheEchoRunsOntoTheNextRow) {
  const std::string typed(125, 'a');
  const std::string line = Read(typed + "bcd\r");
  EXPECT_EQ(line, typed + "b");
  // Columns 11 to 80 take 70 of the 126 characters; the other 56, 55 times 'a' and the 'b', go to
  // row 11. The 'c' and 'd' are dropped.
  EXPECT_EQ(Row(10).substr(10), std::string(70, 'a'));
  EXPECT_EQ(Row(11), std::string(55, 'a') + "b" + std::string(24, ' '));
  EXPECT_EQ(screen_.Screen().Cursor(), (CursorPosition{1, 12}));
}

TEST_F(LineInputTest, CopyingStopsAt126Characters) {
  memory_.previous = std::string(126, 'p');
  // Ctrl+F starts at index 2, so 124 characters are left to copy and 2 + 124 fills the line
  // exactly.
  EXPECT_EQ(Read("xy\x06\r"), "xy" + std::string(124, 'p'));
}

TEST_F(LineInputTest, BackspaceAtColumn1GoesBackToColumn80OfTheRowAbove) {
  // The 71st 'a' lands at column 1 of row 11. The first backspace blanks it, the second has to
  // cross to column 80 of row 10. With no Enter queued, the break leaves the screen as the last
  // erasure left it.
  testing::TypeKeys(screen_, std::string(71, 'a') + "\b\b");
  EXPECT_THROW(ReadLine(screen_, memory_), ConsoleBreak);
  EXPECT_EQ(screen_.Screen().At(1, 11).ch, ' ');
  EXPECT_EQ(screen_.Screen().At(80, 10).ch, ' ');
  EXPECT_EQ(screen_.Screen().At(79, 10).ch, 'a');
  EXPECT_EQ(screen_.Screen().Cursor(), (CursorPosition{80, 10}));
}

TEST_F(LineInputTest, ThePreviousLineIsTheLastLineThatWasNotEmpty) {
  Read("first\r");
  Read("\r");
  EXPECT_EQ(memory_.previous, "first");
  EXPECT_EQ(Read("\x06\r"), "first");
}

TEST_F(LineInputTest, ABreakEndsTheReading) {
  testing::TypeKeys(screen_, "ab");
  screen_.BreakAfter(2);
  EXPECT_THROW(ReadLine(screen_, memory_), ConsoleBreak);
  // The third cell stays blank: ReadLine echoes nothing for the break itself.
  EXPECT_EQ(screen_.Screen().TextAt(11, 10, 3), "ab ");
}

TEST(KeyFromCode, TerminalCodesMapOntoTheEditingKeys) {
  struct Case {
    int code;
    Key key;
  };
  const Case cases[] = {
      {'a', {KeyKind::kChar, 'a'}},
      {' ', {KeyKind::kChar, ' '}},
      {'~', {KeyKind::kChar, '~'}},
      {13, {KeyKind::kEnter}},
      {10, {KeyKind::kEnter}},
      {KEY_ENTER, {KeyKind::kEnter}},
      {8, {KeyKind::kErase}},
      {127, {KeyKind::kErase}},
      {KEY_BACKSPACE, {KeyKind::kErase}},
      {19, {KeyKind::kErase}},
      {27, {KeyKind::kEraseLine}},
      {1, {KeyKind::kEraseLine}},
      {4, {KeyKind::kCopyOne}},
      {6, {KeyKind::kCopyAll}},
      {3, {KeyKind::kBreak}},
      {9, {KeyKind::kIgnored}},
      {26, {KeyKind::kIgnored}},
      {0xc3, {KeyKind::kIgnored}},
      {KEY_LEFT, {KeyKind::kIgnored}},
      {KEY_F(1), {KeyKind::kIgnored}},
      {KEY_DC, {KeyKind::kIgnored}},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyFromCode(c.code), c.key) << c.code;
}

}  // namespace
}  // namespace hillcast
