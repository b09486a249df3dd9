// The real client: POV-Ray parses a generated scene and shows the surface.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "job/batch_tool.h"
#include "temp_dir.h"

namespace hillcast::testing {
namespace {

// The share of pixels of a binary PPM that are clearly lit.
double LitShare(const std::string& ppm) {
  std::size_t pos = 0;
  auto token = [&] {
    for (;;) {  // blanks and "#" comment lines between header fields
      while (pos < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[pos]))) ++pos;
      if (pos >= ppm.size() || ppm[pos] != '#') break;
      while (pos < ppm.size() && ppm[pos] != '\n') ++pos;
    }
    std::size_t start = pos;
    while (pos < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[pos]))) ++pos;
    return ppm.substr(start, pos - start);
  };
  if (token() != "P6") return -1;
  const int w = std::stoi(token()), h = std::stoi(token()), max = std::stoi(token());
  ++pos;
  const int bytes = max > 255 ? 2 : 1;
  int lit = 0;
  for (int i = 0; i < w * h; ++i) {
    int sum = 0;
    for (int c = 0; c < 3; ++c) {
      sum += static_cast<unsigned char>(ppm[pos]);
      pos += bytes;
    }
    lit += sum > 3 * 40;
  }
  return static_cast<double>(lit) / (w * h);
}

TEST(Render, PovRayShowsTheSurfaceOfAFineGrid) {
  if (RunCommand("command -v povray").status != 0) GTEST_SKIP() << "povray is not installed";
  TempDir dir;
  // 100 x 100 cells: every normal is far below 0.01 and is written scaled.
  ASSERT_EQ(RunBatch("2*sin(x)+z^2", "-1", "-1", "1", "1", "100", "100", "fine", "--quiet").status,
            0);
  const CommandResult r = RunCommand("povray +Ifine.pov +Ofine.ppm +FP +W80 +H60 -D -V +GA 2>&1");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("Degenerate"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("\nParse Error"), std::string::npos) << r.output;
  EXPECT_GT(LitShare(ReadFile("fine.ppm")), 0.05);
}

}  // namespace
}  // namespace hillcast::testing
