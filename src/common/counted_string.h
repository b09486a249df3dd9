#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace hillcast {

// Text of at most `capacity` (<= kMostCapacity) single-byte characters; positions
// count from 1. Assigning a longer text keeps its first `capacity` characters.
class CountedString {
 public:
  // Its length stands in one byte.
  static constexpr std::uint8_t kMostCapacity = 255;

  explicit CountedString(std::uint8_t capacity = kMostCapacity, std::string_view text = {})
      : capacity_(capacity), text_(text.substr(0, capacity)) {}

  std::uint8_t capacity() const noexcept { return capacity_; }
  int length() const noexcept { return static_cast<int>(text_.size()); }
  bool empty() const noexcept { return text_.empty(); }
  // The byte at 1-based position pos; 0 outside 1..length.
  unsigned char At(int pos) const noexcept {
    return (pos >= 1 && pos <= length()) ? static_cast<unsigned char>(text_[pos - 1]) : 0;
  }
  void Set(int pos, unsigned char c) noexcept {
    if (pos >= 1 && pos <= length()) text_[pos - 1] = static_cast<char>(c);
  }
  void Assign(std::string_view text) { text_.assign(text.substr(0, capacity_)); }
  const std::string& str() const noexcept { return text_; }
  std::string_view view() const noexcept { return text_; }

 private:
  std::uint8_t capacity_;
  std::string text_;
};

}  // namespace hillcast
