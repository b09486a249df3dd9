#include "common/number_text.h"

#include <locale.h>  // newlocale (POSIX)
#include <stdlib.h>  // strtold_l (glibc)

#include <cmath>
#include <string>

namespace hillcast {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view SkipBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return text.substr(i);
}

// Length of the longest prefix that matches the real syntax, or 0 if none does.
std::size_t ScanReal(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    std::size_t exp_digits = 0;
    while (j < s.size() && IsDigit(s[j])) ++j, ++exp_digits;
    if (exp_digits == 0) return 0;
    i = j;
  }
  return i;
}

// The conversion must not follow the process locale: a console layer that
// switches LC_NUMERIC would otherwise make "1.5" unreadable.
locale_t ClassicLocale() {
  static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t{});
  return classic;
}

}  // namespace

bool HasRealSyntax(std::string_view text) {
  const std::string_view s = SkipBlanks(text);
  const std::size_t length = ScanReal(s);
  return length != 0 && length == s.size();
}

std::optional<Extended> ParseReal(std::string_view text) {
  if (!HasRealSyntax(text)) return std::nullopt;
  const std::string_view s = SkipBlanks(text);
  // The scanner has accepted only decimal syntax, so strtold cannot meet a hex
  // float, "inf" or "nan"; it must consume exactly what the scanner accepted.
  const std::string copy(s);
  char* end = nullptr;
  const locale_t classic = ClassicLocale();
  const Extended value =
      classic != locale_t{} ? strtold_l(copy.c_str(), &end, classic) : strtold(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  // Overflow gives an infinity; underflow (ERANGE with a finite result) keeps
  // the correctly rounded subnormal or zero.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

bool HasIntegerSyntax(std::string_view text) {
  std::string_view s = SkipBlanks(text);
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  const bool hex = !s.empty() && s[0] == '$';
  if (hex) s.remove_prefix(1);
  if (s.empty()) return false;
  for (const char c : s) {
    if (hex ? HexDigit(c) < 0 : !IsDigit(c)) return false;
  }
  return true;
}

std::optional<std::int32_t> ParseInteger(std::string_view text) {
  std::string_view s = SkipBlanks(text);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s[0] == '$') {
    base = 16;
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  std::int64_t magnitude = 0;
  for (char c : s) {
    const int d = base == 16 ? HexDigit(c) : (IsDigit(c) ? c - '0' : -1);
    if (d < 0) return std::nullopt;
    magnitude = magnitude * base + d;
    if (magnitude > (std::int64_t{1} << 31)) return std::nullopt;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace hillcast
