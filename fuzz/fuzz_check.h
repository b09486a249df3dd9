// A check that stops the fuzzer with a readable report: the failed condition,
// its place, and a description of the input that broke it.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace hillcast_fuzz {

// The bytes of an input in C escape form, quoted.
inline std::string Escaped(std::string_view bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + "\"";
}

[[noreturn]] inline void Fail(const char* file, int line, const char* condition, const std::string& detail) {
  std::fprintf(stderr, "\n==== FUZZ CHECK FAILED at %s:%d: %s\n%s\n", file, line, condition, detail.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace hillcast_fuzz

// FUZZ_CHECK(condition, detail): detail is an expression giving a std::string,
// evaluated only when the condition does not hold.
#define FUZZ_CHECK(condition, detail)                                                  \
  do {                                                                                 \
    if (!(condition)) ::hillcast_fuzz::Fail(__FILE__, __LINE__, #condition, (detail)); \
  } while (0)
