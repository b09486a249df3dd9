/*
 * Builds the text of a mesh of smooth triangles: the header opens a named union, the records fill
 * it and the closing ends it. Header and closing go straight to the output channel, while point
 * texts and records are put together in buffers the caller owns. FormatPointText makes the text of
 * one corner, and WriteTriangleRecord joins three such texts. The buffer functions return lengths
 * and do not check capacity.
 */
#include "output/mesh_file.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "output/real_text.h"

namespace hillcast {

const std::string_view kCreatedByLine = "// This scene was created using Quorvath`s HILLCAST 2.1";

// Leaves the union's brace open, so WriteMeshClosing must follow the last record. The formula
// stands in a one-line comment and must hold no line break.
void WriteMeshHeader(OutputChannel& out, std::string_view formula, std::string_view scene_name) {
  out.WriteString(kCreatedByLine);
  out.WriteLineEnd();
  out.CheckOutput();
  out.WriteString("// formula: ");
  out.WriteString(formula);
  out.WriteLineEnd();
  out.CheckOutput();
  out.WriteLineEnd();
  out.CheckOutput();
  out.WriteString("#declare ");
  out.WriteString(scene_name);
  out.WriteString("=");
  out.WriteLineEnd();
  out.CheckOutput();
  out.WriteString("union");
  out.WriteLineEnd();
  out.CheckOutput();
  out.WriteString("{");
  out.WriteLineEnd();
  out.CheckOutput();
}

void WriteMeshClosing(OutputChannel& out) {
  out.WriteString("}");
  out.WriteLineEnd();
  out.CheckOutput();
}

namespace {

// 10^k as the nearest extended value, for the normal scaling.
constexpr int kMaxScale = 80;
const std::array<Extended, kMaxScale + 1>& PowersOfTen() {
  static const std::array<Extended, kMaxScale + 1> table = [] {
    std::array<Extended, kMaxScale + 1> t{};
    for (int k = 0; k <= kMaxScale; ++k) {
      const std::string text = "1e" + std::to_string(k);
      // Parsing each power separately avoids the rounding error that repeated multiplication by
      // ten would build up.
      t[k] = std::strtold(text.c_str(), nullptr);
    }
    return t;
  }();
  return table;
}

// True when a written triple "<a, b, c>" holds no digit other than 0.
bool ShowsAsZero(const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] >= '1' && text[i] <= '9') return false;
  }
  return true;
}

// True when v times 10^k is written with a non-zero integer part.
bool ShowsAtLeastOne(Extended v, int k, int decimals) {
  char text[kRealTextCapacity];
  const std::size_t length = FormatReal(v * PowersOfTen()[k], decimals, text);
  const char* digits = text[0] == '-' || text[0] == ' ' ? text + 1 : text;
  (void)length;
  // With the sign or blank skipped, the first character decides: "0.400" fails, "4.000" passes.
  return digits[0] != '0';
}

// The smallest k >= 1 that shows the largest component as at least 1, or 0
// when no power of ten does (an all-zero normal stays as it is).
int NormalScale(const Vector3& n, int decimals) {
  const Extended largest = std::fmax(std::fabs(n.x), std::fmax(std::fabs(n.y), std::fabs(n.z)));
  // Must come before the logarithm, which is infinite for zero and could not be converted to int.
  if (largest == 0) return 0;
  // Only a first guess, which the loops below correct against the written text. With 3 decimals,
  // 0.00004 gives k = 4, which shows 0.400, so k rises to 5 and shows 4.000.
  int k = static_cast<int>(std::floor(-std::log10(largest)));
  if (k < 1) k = 1;
  while (k > 1 && ShowsAtLeastOne(largest, k - 1, decimals)) --k;
  while (k <= kMaxScale && !ShowsAtLeastOne(largest, k, decimals)) ++k;
  return k <= kMaxScale ? k : 0;
}

std::size_t AppendReal(Extended v, int decimals, char* out) { return FormatReal(v, decimals, out); }

std::size_t AppendText(std::string_view s, char* out) {
  std::memcpy(out, s.data(), s.size());
  return s.size();
}

std::size_t FormatTriple(Extended a, Extended b, Extended c, int decimals, char* out) {
  std::size_t n = 0;
  out[n++] = '<';
  n += AppendReal(a, decimals, out + n);
  n += AppendText(", ", out + n);
  n += AppendReal(b, decimals, out + n);
  n += AppendText(", ", out + n);
  n += AppendReal(c, decimals, out + n);
  out[n++] = '>';
  return n;
}

}  // namespace

std::size_t FormatPointText(const Vector3& vertex, const Vector3& normal, int decimals,
                            char* out) noexcept {
  std::size_t n = FormatTriple(vertex.x, vertex.y, vertex.z, decimals, out);
  n += AppendText(", ", out + n);
  const std::size_t normal_start = n;
  n += FormatTriple(normal.x, normal.y, normal.z, decimals, out + n);
  // Judged on the text, so the same normal may be scaled at few decimals and left alone at more.
  if (!ShowsAsZero(out + normal_start, n - normal_start)) return n;
  const int k = NormalScale(normal, decimals);
  if (k == 0) return n;
  const Extended scale = PowersOfTen()[k];
  // Overwrites the zero triple in place; the returned length counts the vertex text before it.
  return normal_start + FormatTriple(normal.x * scale, normal.y * scale, normal.z * scale,
                                     decimals, out + normal_start);
}

// The fixed parts repeat kRecordHead, kCornerJoin and kRecordTail and must stay equal to them.
// They take 24 + 2 * 5 + 6 = 40 bytes, within the 64 that kTriangleRecordCapacity allows beside
// the corners.
std::size_t WriteTriangleRecord(char* out, std::string_view a, std::string_view b,
                                std::string_view c) noexcept {
  std::size_t n = AppendText("\tsmooth_triangle\r\n\t{\r\n\t\t", out);
  n += AppendText(a, out + n);
  n += AppendText(",\r\n\t\t", out + n);
  n += AppendText(b, out + n);
  n += AppendText(",\r\n\t\t", out + n);
  n += AppendText(c, out + n);
  n += AppendText("\r\n\t}\r\n", out + n);
  return n;
}

}  // namespace hillcast
