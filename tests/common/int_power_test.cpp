/*
 * Checks IntPower against a table of true powers taken modulo 65536: 2^16 gives 0, 65535 squared
 * gives 1, and 0^0 counts as 1.
 */
#include "common/int_power.h"

#include <gtest/gtest.h>

namespace hillcast {
namespace {

TEST(IntPower, SixteenBitWrappingAndZeroExponent) {
  struct Case {
    std::uint16_t base;
    std::uint8_t n;
    std::uint16_t power;
  } const cases[] = {
      {2, 0, 1},   {0, 0, 1},       {7, 1, 7},     {2, 10, 1024},
      {3, 4, 81},  {2, 15, 32768},  {2, 16, 0},    {3, 11, 46075},  // 177147 mod 65536
      {256, 2, 0}, {255, 2, 65025}, {65535, 2, 1}, {0, 5, 0},
  };
  for (const Case& c : cases) {
    // Without the conversion to int the exponent would be printed as a character.
    EXPECT_EQ(IntPower(c.base, c.n), c.power) << c.base << "^" << int{c.n};
  }
}

}  // namespace
}  // namespace hillcast
