// Runs whose rows, bands or whole grid leave every cell out hand the include
// file's writer parts without text. Nothing to write is no full disk: these
// runs end as their formula says (0, or the status of the point without
// value), never with 101, above all where the text so far ends on a 128-byte
// block boundary and nothing of it stays buffered.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "job/batch_tool.h"
#include "temp_dir.h"

namespace hillcast::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBlock = 128;
constexpr std::size_t kLongestField = 126;  // a formula longer than this is refused
const std::string kUnionEnd = "}\r\n";      // the include file's last line
const std::string kFirstRecord = "\tsmooth_triangle\r\n";

struct Fields {
  std::string formula, x1, z1, x2, z2, xsteps, zsteps, name, options;
};

CommandResult Start(const Fields& r) {
  return RunBatch(r.formula, r.x1, r.z1, r.x2, r.z2, r.xsteps, r.zsteps, r.name, r.options);
}

struct Case {
  const char* what;
  Fields run;
  int status;
  const char* message;  // a part of what the tool prints
};

void ExpectCase(const Case& c) {
  SCOPED_TRACE(std::string(c.what) + ": --formula '" + c.run.formula + "' --name " + c.run.name +
               " " + c.run.options);
  TempDir dir;
  const CommandResult r = Start(c.run);
  EXPECT_EQ(r.status, c.status) << r.output;
  EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("No space left"), std::string::npos) << r.output;
  const std::string inc = ReadFile(c.run.name + ".inc");
  if (c.status == 0) {
    EXPECT_TRUE(inc.ends_with(kUnionEnd)) << "the include file is not whole";
    EXPECT_TRUE(fs::exists(c.run.name + ".pov"));
  } else {
    EXPECT_FALSE(fs::exists(c.run.name + ".inc"));
    EXPECT_FALSE(fs::exists(c.run.name + ".pov"));
  }
}

TEST(EmptyParts, ReportedCases) {
  const Case cases[] = {
      {"a division by zero in the first row, before any cell text",
       {"1/(x*z)", "-2", "-4", "-1", "0", "2", "2", "tt", ""},
       200,
       "division by zero"},
      {"the same point of a plainer formula",
       {"1/z", "-2", "-4", "-1", "0", "2", "2", "tt", ""},
       200,
       "division by zero"},
      {"the rows at a pole cut after text that ends on a block boundary",
       {"1/z", "-1", "-1", "1", "1", "5", "4", "abcdef", "--holes"},
       0,
       "10 cells cut, 0 cells left out"},
      {"the same in mesh2",
       {"1/z", "-1", "-1", "1", "1", "5", "4", "abcdef", "--holes --format mesh2"},
       0,
       "10 cells cut, 0 cells left out"},
      {"every cell left out, the header filling one block",
       {"cos(((9.636-sqrt(-x))+z))", "5", "2", "10", "0", "1", "7", "abcdefgh", "--holes"},
       207,
       "square root of a negative number"},
      {"every cell left out, the header short of a block",
       {"cos(((9.636-sqrt(-x))+z))", "5", "2", "10", "0", "1", "7", "hh", "--holes"},
       207,
       "square root of a negative number"},
      {"every cell left out in mesh2",
       {"cos(((9.636-sqrt(-x))+z))", "5", "2", "10", "0", "1", "7", "abcdefgh",
        "--holes --format mesh2"},
       207,
       "square root of a negative number"},
  };
  for (const Case& c : cases) ExpectCase(c);
}

// A shape of run: its formula leaves out whole rows at the start, at the end
// or everywhere, or whole bands of columns in every row.
struct Shape {
  const char* what;
  std::string formula;
  std::string xsteps, zsteps;
  int status;
  const char* message;
  // Where the text stands when the first row without text comes: at the end
  // of what the file holds before its last line (rows left out at the end),
  // or else at the end of the header.
  bool text_ends_before_last_line;
};

std::size_t TextBefore(const Shape& shape, const std::string& inc) {
  if (shape.text_ends_before_last_line) return inc.size() - kUnionEnd.size();
  return inc.find(kFirstRecord);
}

// Generated cases: each shape in both formats and with one and four workers,
// its formula padded with trailing blanks (the header repeats the formula as
// typed) for names of 1 to 8 characters, so that the text before the first
// row without text ends on a block boundary, and for the longest name one
// byte on either side of it too. The text before is measured in a run of the
// formula unpadded with a one-letter name: it grows byte for byte with the
// formula and the name. A shape that leaves every cell out writes no file;
// its header is measured in the shape that leaves the first rows out.
TEST(EmptyParts, RowsAndBandsWithoutTextOnBlockBoundaries) {
  const Shape shapes[] = {
      {"the first rows left out", "sqrt(z)", "3", "4", 0, "cells left out", false},
      {"the last rows left out", "sqrt(-z)", "3", "4", 0, "cells left out", true},
      {"the first bands of columns left out", "sqrt(x)", "6", "3", 0, "cells left out", false},
      {"every cell left out", "sqrt(-1-x*x)+z", "3", "4", 207, "square root of a negative number",
       false},
  };
  std::size_t header = 0;  // of shapes[0] with the name n
  int on_boundary = 0;
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    std::size_t base;
    if (shape.status == 0) {
      TempDir dir;
      const CommandResult r =
          Start({shape.formula, "-1", "-1", "1", "1", shape.xsteps, shape.zsteps, "n", "--holes"});
      ASSERT_EQ(r.status, 0) << r.output;
      base = TextBefore(shape, ReadFile("n.inc"));
      ASSERT_NE(base, std::string::npos);
      if (header == 0) header = base;
    } else {
      base = header - shapes[0].formula.size() + shape.formula.size();
    }
    for (std::size_t name_length = 1; name_length <= 8; ++name_length) {
      for (const std::size_t off : {std::size_t{0}, std::size_t{1}, kBlock - 1}) {
        if (off != 0 && name_length != 8) continue;
        const std::size_t before = base + (name_length - 1);
        const std::size_t pad = (kBlock - before % kBlock + off) % kBlock;
        const std::string formula = shape.formula + std::string(pad, ' ');
        if (formula.size() > kLongestField) continue;
        const std::string name = std::string("abcdefgh").substr(0, name_length);
        for (const char* options :
             {"--holes", "--holes --threads 4", "--holes --format mesh2 --threads 1"}) {
          const Fields run{formula,      "-1",         "-1", "1",    "1",
                           shape.xsteps, shape.zsteps, name, options};
          ExpectCase({shape.what, run, shape.status, shape.message});
          if (off != 0 || shape.status != 0 || std::string(options) != "--holes") continue;
          // The case is what it claims: the text ends on a block boundary.
          TempDir dir;
          ASSERT_EQ(Start(run).status, 0);
          EXPECT_EQ(TextBefore(shape, ReadFile(name + ".inc")) % kBlock, 0u) << name;
          ++on_boundary;
        }
      }
    }
  }
  EXPECT_GE(on_boundary, 8);
}

}  // namespace
}  // namespace hillcast::testing
