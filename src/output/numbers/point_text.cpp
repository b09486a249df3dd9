#include "output/numbers/point_text.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "common/number_text.h"
#include "output/numbers/real_text.h"

namespace hillcast {
namespace {

// 10^k as the nearest extended value, for the normal scaling.
constexpr int kMaxScale = 80;
const std::array<Extended, kMaxScale + 1>& PowersOfTen() {
  static const std::array<Extended, kMaxScale + 1> table = [] {
    std::array<Extended, kMaxScale + 1> t{};
    for (int k = 0; k <= kMaxScale; ++k) {
      const std::string text = "1e" + std::to_string(k);
      t[k] = ParseReal(text).value();
    }
    return t;
  }();
  return table;
}

// Half a unit of the last decimal place, 0.5 x 10^-decimals, nearest extended.
const std::array<Extended, kMaxDecimals + 2>& HalfUnits() {
  static const std::array<Extended, kMaxDecimals + 2> table = [] {
    std::array<Extended, kMaxDecimals + 2> t{};
    for (int d = 0; d <= kMaxDecimals + 1; ++d) {
      const std::string text = "5e-" + std::to_string(d + 1);
      t[d] = ParseReal(text).value();
    }
    return t;
  }();
  return table;
}

// Whether the written text of the magnitude m shows at least `boundary`.
// Far from the boundary m decides alone (the margin dwarfs the 18-digit
// rounding that comes before the decimals); close to it, the text does.
bool ShowsAtLeast(Extended m, Extended boundary, int decimals) {
  if (m < boundary * 0.999L) return false;
  if (m > boundary * 1.001L) return true;
  char text[kRealTextCapacity];
  const std::size_t length = FormatReal(m, decimals, text);
  return ParseReal(std::string_view(text, length)).value() >= boundary;
}

int Decimals(int decimals) {
  return decimals < 0 ? 0 : decimals > kMaxDecimals ? kMaxDecimals : decimals;
}

// True when all three components of n are written as zero.
bool ShowsAsZero(const Vector3& n, int decimals) {
  const Extended half = HalfUnits()[Decimals(decimals)];
  return !ShowsAtLeast(std::fabs(n.x), half, decimals) &&
         !ShowsAtLeast(std::fabs(n.y), half, decimals) &&
         !ShowsAtLeast(std::fabs(n.z), half, decimals);
}

// The smallest k >= 1 that shows the largest component as at least 1, or 0
// when no power of ten does (an all-zero normal stays as it is).
int NormalScale(const Vector3& n, int decimals) {
  Extended largest = std::fabs(n.x);
  if (std::fabs(n.y) > largest) largest = std::fabs(n.y);
  if (std::fabs(n.z) > largest) largest = std::fabs(n.z);
  if (largest == 0) return 0;
  // One shown as 1 starts at 1 - half a unit; largest < 2^(e+1) bounds k below.
  const Extended one = 1.0L - HalfUnits()[Decimals(decimals)];
  int k = static_cast<int>(std::floor(-(std::ilogb(largest) + 1) * 0.30103 - 0.05));
  if (k < 1) k = 1;
  while (k <= kMaxScale && !ShowsAtLeast(largest * PowersOfTen()[k], one, decimals)) ++k;
  return k <= kMaxScale ? k : 0;
}

std::size_t AppendText(std::string_view s, char* out) {
  std::memcpy(out, s.data(), s.size());
  return s.size();
}

inline std::size_t FormatComponents(Extended a, Extended b, Extended c, int decimals, char* out) {
  std::size_t n = 0;
  out[n++] = '<';
  n += FormatReal(a, decimals, out + n);
  n += AppendText(", ", out + n);
  n += FormatReal(b, decimals, out + n);
  n += AppendText(", ", out + n);
  n += FormatReal(c, decimals, out + n);
  out[n++] = '>';
  return n;
}

// The normal's triple, mended when it would show as zero.
inline std::size_t NormalText(const Vector3& normal, int decimals, char* out) {
  const int k = ShowsAsZero(normal, decimals) ? NormalScale(normal, decimals) : 0;
  if (k == 0) return FormatComponents(normal.x, normal.y, normal.z, decimals, out);
  const Extended scale = PowersOfTen()[k];
  return FormatComponents(normal.x * scale, normal.y * scale, normal.z * scale, decimals, out);
}

}  // namespace

std::size_t FormatTriple(const Vector3& v, int decimals, char* out) noexcept {
  return FormatComponents(v.x, v.y, v.z, decimals, out);
}

std::size_t FormatNormal(const Vector3& normal, int decimals, char* out) noexcept {
  return NormalText(normal, decimals, out);
}

std::size_t FormatNormal(const Vector3& normal, int decimals, NormalLength length,
                         char* out) noexcept {
  if (length == NormalLength::kUnit) return FormatTriple(UnitLength(normal), decimals, out);
  return NormalText(normal, decimals, out);
}

Vector3 UnitLength(const Vector3& n) noexcept {
  const Extended length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (length == 0) return n;
  return {n.x / length, n.y / length, n.z / length};
}

std::size_t FormatPointText(const Vector3& vertex, const Vector3& normal, int decimals, char* out,
                            NormalLength length) noexcept {
  std::size_t n = FormatComponents(vertex.x, vertex.y, vertex.z, decimals, out);
  n += AppendText(", ", out + n);
  return n + FormatNormal(normal, decimals, length, out + n);
}

}  // namespace hillcast
