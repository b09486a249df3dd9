// Fuzz target "number_text": ParseReal and ParseInteger on arbitrary bytes,
// each against a syntax check written here.
//
// ParseReal accepts a text exactly when it is blanks, an optional sign,
// digits with an optional "." (at least one digit on either side), an
// optional exponent ("e" or "E", an optional sign, at least one digit) and
// nothing else, and its value does not overflow the extended range; the value
// is then strtold's (correctly rounded, bit for bit, the sign of zero included).
//
// ParseInteger accepts a text exactly when it is blanks, an optional sign,
// then decimal digits or "$" and hexadecimal digits, and nothing else, and the
// signed value fits 32 bits; the value must be that value.
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "common/number_text.h"
#include "fuzz_check.h"

namespace {

using hillcast::Extended;
using hillcast_fuzz::Escaped;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::size_t SkipBlanks(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return i;
}

std::size_t SkipDigits(std::string_view s, std::size_t i) {
  while (i < s.size() && IsDigit(s[i])) ++i;
  return i;
}

bool MatchesRealSyntax(std::string_view s) {
  std::size_t i = SkipBlanks(s);
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t integer_end = SkipDigits(s, i);
  std::size_t digits = integer_end - i;
  i = integer_end;
  if (i < s.size() && s[i] == '.') {
    const std::size_t fraction_end = SkipDigits(s, i + 1);
    digits += fraction_end - (i + 1);
    i = fraction_end;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t exponent_end = SkipDigits(s, i);
    if (exponent_end == i) return false;
    i = exponent_end;
  }
  return i == s.size();
}

// The expected ParseReal result: nothing when unreadable.
std::optional<Extended> ExpectedReal(std::string_view s) {
  if (!MatchesRealSyntax(s)) return std::nullopt;
  const std::string copy(s);
  char* end = nullptr;
  errno = 0;
  const Extended v = std::strtold(copy.c_str(), &end);
  FUZZ_CHECK(end == copy.c_str() + copy.size(), "strtold stopped early in " + Escaped(s));
  if (std::isinf(v)) return std::nullopt;  // overflow of the extended range
  return v;
}

std::optional<std::int32_t> ExpectedInteger(std::string_view s) {
  std::size_t i = SkipBlanks(s);
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == s.size()) return std::nullopt;
  __int128 magnitude = 0;
  for (; i < s.size(); ++i) {
    const int d = base == 16 ? HexValue(s[i]) : IsDigit(s[i]) ? s[i] - '0' : -1;
    if (d < 0) return std::nullopt;
    magnitude = magnitude * base + d;
    if (magnitude > (__int128{1} << 40)) magnitude = __int128{1} << 40;  // far out of range; stays so
  }
  const __int128 value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::string Show(const std::optional<Extended>& v) {
  if (!v) return "unreadable";
  char text[96];
  std::snprintf(text, sizeof text, "%.21Lg (%La)", *v, *v);
  return text;
}

std::string Show(const std::optional<std::int32_t>& v) { return v ? std::to_string(*v) : "unreadable"; }

bool SameBits(Extended a, Extended b) {
  return std::memcmp(&a, &b, 10) == 0;  // the 80 bits that hold the value
}

void SelfTest() {
  struct Real {
    const char* text;
    bool readable;
  };
  const Real reals[] = {{"1.5", true},  {" 1.5", true},  {"1.5 ", false},  {"1,5", false},    {".5", true},
                        {"5.", true},   {".", false},    {"-", false},     {"2.5E1", true},   {"1e", false},
                        {"1e+", false}, {"1e-5", true},  {"+.5e+3", true}, {"1e5000", false}, {"1e-5000", true},
                        {"\t1", false}, {"0x10", false}, {"inf", false},   {"", false},       {"   ", false}};
  for (const Real& r : reals)
    FUZZ_CHECK(ExpectedReal(r.text).has_value() == r.readable, std::string("reference real syntax on ") + r.text);
  struct Integer {
    const char* text;
    std::optional<std::int32_t> value;
  };
  const Integer integers[] = {{"$10", 16},
                              {" -$7fffFFFF", -2147483647},
                              {"-2147483648", INT32_MIN},
                              {"2147483648", {}},
                              {"$80000000", {}},
                              {"-$80000000", INT32_MIN},
                              {"2.5", {}},
                              {"70000", 70000},
                              {"$", {}},
                              {"+", {}},
                              {"- 5", {}},
                              {"99999999999999999999999", {}}};
  for (const Integer& i : integers)
    FUZZ_CHECK(ExpectedInteger(i.text) == i.value, std::string("reference integer syntax on ") + i.text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_ALL, "C");
  SelfTest();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::optional<Extended> real = hillcast::ParseReal(text);
  const std::optional<Extended> want_real = ExpectedReal(text);
  FUZZ_CHECK(real.has_value() == want_real.has_value() && (!real || SameBits(*real, *want_real)),
             "ParseReal(" + Escaped(text) + ") gives " + Show(real) + ", expected " + Show(want_real));

  const std::optional<std::int32_t> integer = hillcast::ParseInteger(text);
  const std::optional<std::int32_t> want_integer = ExpectedInteger(text);
  FUZZ_CHECK(integer == want_integer,
             "ParseInteger(" + Escaped(text) + ") gives " + Show(integer) + ", expected " + Show(want_integer));
  return 0;
}
