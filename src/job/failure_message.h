// The message for a point where the formula has no value.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/real6.h"
#include "sampler/sample_failure.h"

namespace hillcast {

// The texts of the coordinates `values` (stored Real6 values) in the files'
// number form, all with one number of decimals: the fewest, from 2 up to kMaxDecimals,
// at which every text reads back as the value it stands for, so that points
// a file would show alike are told apart and each text, typed into a field,
// gives that very point.
std::vector<std::string> CoordinateTexts(std::initializer_list<Extended> values);

// "f(x,z) = FORMULA has no value at x = X, z = Z: WHY", the formula cut to 40
// characters; a point beside a grid point, where the grid point's normal is
// taken, names the grid point too.
std::string FailureMessage(std::string_view formula, const SampleFailure& failure);

}  // namespace hillcast
