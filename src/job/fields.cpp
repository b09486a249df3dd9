#include "job/fields.h"

#include <string>

#include "common/number_text.h"

namespace hillcast {

RealField ReadRealField(std::string_view text) {
  RealField field;
  const std::optional<Extended> typed = ParseReal(text);
  if (!typed) return field;  // unreadable
  const std::optional<Real6> stored = Real6::FromExtended(*typed);
  if (!stored) {
    field.verdict = FieldVerdict::kRefused;
    field.message = "This number is too large: its size must stay below 1.7E38.";
    return field;
  }
  field.verdict = FieldVerdict::kAccepted;
  field.value = stored->value();
  return field;
}

StepField ReadStepField(std::string_view text) {
  StepField field;
  const std::optional<std::int32_t> typed = ParseInteger(text);
  if (!typed) return field;  // unreadable
  field.value = Low16(*typed);
  if (field.value < 1) {
    field.verdict = FieldVerdict::kRefused;
    field.message = "The number of cells must be at least 1";
    if (field.value != *typed) {
      field.message += " (" + std::to_string(*typed) + " keeps its low 16 bits: " +
                       std::to_string(field.value) + ")";
    }
    field.message += ".";
    return field;
  }
  field.verdict = FieldVerdict::kAccepted;
  return field;
}

std::string CutSceneName(std::string_view line) {
  std::string_view kept = line.substr(0, 12);
  const std::size_t dot = kept.find('.');
  if (dot != std::string_view::npos) kept = kept.substr(0, dot);
  return std::string(kept.substr(0, 8));
}

}  // namespace hillcast
