// The 80 x 25 text screen: character cells with their colours, the cursor and
// the current colours. Every console keeps one; the terminal only shows it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace hillcast {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

struct Cell {
  std::uint8_t ch = ' ';        // code-page-437 code
  std::uint8_t foreground = 7;  // 0..15
  std::uint8_t background = 0;  // 0..7
  bool blink = false;
  bool operator==(const Cell&) const = default;
};

struct CursorPosition {
  int column = 1;  // 1..80
  int row = 1;     // 1..25
  bool operator==(const CursorPosition&) const = default;
};

class TextScreen {
 public:
  TextScreen();

  // Fills every cell with a blank in the current colours; cursor to 1, 1.
  void Clear();
  // A position off the screen leaves the cursor where it is.
  void MoveTo(int column, int row);
  // 0..15, or 16 and more: the low four bits, blinking.
  void SetForeground(int foreground);
  // 0..7 (higher bits are dropped).
  void SetBackground(int background);
  // Writes one cell and moves on: after column 80 to column 1 of the next
  // row, scrolling when that row would be below the last.
  void WriteChar(std::uint8_t ch);
  void Write(std::string_view text);
  // Right-aligned in a field of at least `width` characters.
  void WriteInteger(long value, int width);
  // Cursor to column 1 of the next row; on the last row the screen scrolls up.
  void WriteLineEnd();

  const Cell& At(int column, int row) const;
  CursorPosition Cursor() const { return cursor_; }
  int Foreground() const { return foreground_; }
  int Background() const { return background_; }
  bool Blinking() const { return blink_; }
  // The characters of `length` cells from (column, row) on that row.
  std::string TextAt(int column, int row, int length) const;

 private:
  Cell Blank() const;
  void NextRow();
  void ScrollUp();

  std::array<Cell, kScreenColumns * kScreenRows> cells_{};
  CursorPosition cursor_;
  std::uint8_t foreground_ = 7;
  std::uint8_t background_ = 0;
  bool blink_ = false;
};

}  // namespace hillcast
