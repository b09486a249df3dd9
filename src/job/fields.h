// How the form (and the batch tool, which takes the same fields) reads what
// is typed into each field.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/real6.h"

namespace hillcast {

enum class FieldVerdict {
  kAccepted,
  kUnreadable,  // not a number of the field's syntax: asked again silently
  kRefused,     // readable, but the run cannot use it: asked again with message
};

struct RealField {
  FieldVerdict verdict = FieldVerdict::kUnreadable;
  Extended value = 0;  // the stored Real6 value when accepted
  std::string message;
};
struct StepField {
  FieldVerdict verdict = FieldVerdict::kUnreadable;
  std::int16_t value = 0;  // the low 16 bits of the typed number
  std::string message;
};

RealField ReadRealField(std::string_view text);
StepField ReadStepField(std::string_view text);

// The name field keeps the first 12 characters of the line, cuts before the
// first "." and then to 8 characters.
std::string CutSceneName(std::string_view line);

}  // namespace hillcast
