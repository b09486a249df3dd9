// The eight fields of the form as the run takes them.
#pragma once
#include <cstdint>
#include <string>

#include "common/real6.h"

namespace hillcast {

struct RunParameters {
  std::string Formula;      // exactly as typed, at most kFieldTextLimit (126) characters
  Extended x1 = 0, z1 = 0;  // Real6 values
  Extended x2 = 0, z2 = 0;
  std::int16_t Xsteps = 0;
  std::int16_t Zsteps = 0;
  std::string SceneName;  // already cut by the form: at most 8 characters
};

}  // namespace hillcast
