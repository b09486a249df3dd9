/*
 * Checks the text a RunTimeError reports and the number each listed errno maps to, both from
 * tables of literals.
 */
#include "output/files/runtime_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace hillcast {
namespace {

// The report pads the number to 3 decimal digits and splits the location into its high and low 16
// bits in hex: 300 is 0x12C, shown as 0000:012C.
TEST(RunTimeError, ReportShowsNumberAndLocation) {
  struct Case {
    int number;
    std::uint32_t location;
    const char* report;
  } const cases[] = {
      {5, 0, "Runtime error 005 at 0000:0000."},
      {3, 300, "Runtime error 003 at 0000:012C."},
      {101, 0x0001abcd, "Runtime error 101 at 0001:ABCD."},
      {203, 0xffffffff, "Runtime error 203 at FFFF:FFFF."},
  };
  for (const Case& c : cases) {
    const RunTimeError e(c.number, c.location, "detail");
    EXPECT_EQ(e.Report(), c.report);
    EXPECT_STREQ(e.what(), "detail");
  }
}

// Several causes share a number, so the mapping cannot be reversed.
TEST(RunTimeError, ErrnoMapping) {
  struct Case {
    int err;
    int number;
  } const cases[] = {
      {ENOENT, 3}, {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {ELOOP, 3},    {EMFILE, 4},  {ENFILE, 4},
      {EACCES, 5}, {EPERM, 5},   {EROFS, 5},        {EISDIR, 5},   {ETXTBSY, 5}, {EEXIST, 5},
      {EIO, 5},    {EINVAL, 5},  {ENOSPC, 101},     {EDQUOT, 101}, {EFBIG, 101},
  };
  for (const Case& c : cases) EXPECT_EQ(RunTimeErrorFromErrno(c.err), c.number) << c.err;
}

}  // namespace
}  // namespace hillcast
