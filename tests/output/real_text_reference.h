// Test reference for the real text: the rule carried out literally on the
// exact decimal expansion, digit by digit.
#pragma once
#include <string>

namespace hillcast::testing {

std::string ReferenceRealText(long double v, int decimals);

}  // namespace hillcast::testing
