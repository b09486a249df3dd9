/*
 * Keeps the screen as one flat array of cells, row after row, with a cursor and current colours
 * that each write uses. Text and numbers all pass through WriteChar, which shares its step to the
 * next row with WriteLineEnd. The cursor stays on the screen at all times, since MoveTo ignores
 * other positions and writes wrap at once; WriteChar relies on this and indexes without a check.
 */
#include "console/text_screen.h"

#include <algorithm>
#include <stdexcept>

namespace hillcast {
namespace {

std::size_t IndexOf(int column, int row) {
  // Column 1 of row 2 gives 80, and column 80 of row 25 gives 1999, the last cell.
  return static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1));
}

bool OnScreen(int column, int row) {
  return column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows;
}

}  // namespace

TextScreen::TextScreen() { cells_.fill(Blank()); }

Cell TextScreen::Blank() const { return Cell{' ', foreground_, background_, blink_}; }

void TextScreen::Clear() {
  cells_.fill(Blank());
  cursor_ = CursorPosition{};
}

void TextScreen::MoveTo(int column, int row) {
  if (OnScreen(column, row)) cursor_ = CursorPosition{column, row};
}

void TextScreen::SetForeground(int foreground) {
  foreground_ = static_cast<std::uint8_t>(foreground & 0x0f);
  // 20 gives colour 4 blinking; a later value below 16 ends the blinking.
  blink_ = foreground >= 16;
}

void TextScreen::SetBackground(int background) {
  background_ = static_cast<std::uint8_t>(background & 0x07);
}

void TextScreen::WriteChar(std::uint8_t ch) {
  cells_[IndexOf(cursor_.column, cursor_.row)] = Cell{ch, foreground_, background_, blink_};
  if (++cursor_.column > kScreenColumns) {
    cursor_.column = 1;
    NextRow();
  }
}

void TextScreen::Write(std::string_view text) {
  for (const char ch : text) WriteChar(static_cast<std::uint8_t>(ch));
}

void TextScreen::WriteInteger(long value, int width) {
  std::string digits = std::to_string(value);
  // 42 in a width of 5 gets three blanks in front; a longer number is written whole.
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
  }
  Write(digits);
}

void TextScreen::WriteLineEnd() {
  cursor_.column = 1;
  NextRow();
}

void TextScreen::NextRow() {
  if (cursor_.row < kScreenRows) {
    ++cursor_.row;
  } else {
    ScrollUp();
  }
}

void TextScreen::ScrollUp() {
  std::copy(cells_.begin() + kScreenColumns, cells_.end(), cells_.begin());
  // The new bottom row takes the current colours, not those of the row above.
  std::fill(cells_.end() - kScreenColumns, cells_.end(), Blank());
}

const Cell& TextScreen::At(int column, int row) const {
  if (!OnScreen(column, row)) throw std::out_of_range("no such screen cell");
  return cells_[IndexOf(column, row)];
}

std::string TextScreen::TextAt(int column, int row, int length) const {
  std::string text;
  // Stops at column 80, so the result can be shorter than `length`.
  for (int c = column; c < column + length && c <= kScreenColumns; ++c) {
    text += static_cast<char>(At(c, row).ch);
  }
  return text;
}

}  // namespace hillcast
