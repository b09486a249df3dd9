#include "job/fields.h"

#include <string>

#include "common/number_text.h"
#include "formula/check_formula.h"
#include "output/scene_name.h"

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

namespace {

const std::string& Text(const FieldTexts& texts, Field field) {
  return texts[static_cast<std::size_t>(field)];
}

std::optional<JobRefusal> ReadFormula(const std::string& text, std::string* formula) {
  if (text.size() > kFieldTextLimit) {
    return JobRefusal{Field::kFormula, false, static_cast<int>(kFieldTextLimit) + 1,
                      "a formula has at most 126 characters"};
  }
  if (auto problem = CheckFormula(text)) {
    return JobRefusal{Field::kFormula, false, problem->column, problem->message};
  }
  *formula = text;
  return std::nullopt;
}

// A number field's verdict as a refusal, or its value in *target.
template <typename Reading, typename Value>
std::optional<JobRefusal> Take(Field field, const Reading& reading, Value* target) {
  switch (reading.verdict) {
    case FieldVerdict::kUnreadable:
      return JobRefusal{field, true, 0, {}};
    case FieldVerdict::kRefused:
      return JobRefusal{field, false, 0, reading.message};
    case FieldVerdict::kAccepted:
      break;
  }
  *target = reading.value;
  return std::nullopt;
}

}  // namespace

std::optional<JobRefusal> ReadFields(const FieldTexts& texts, RunParameters* p) {
  if (auto refusal = ReadFormula(Text(texts, Field::kFormula), &p->Formula)) return refusal;
  const std::pair<Field, Extended*> reals[] = {
      {Field::kX1, &p->x1}, {Field::kZ1, &p->z1}, {Field::kX2, &p->x2}, {Field::kZ2, &p->z2}};
  for (const auto& [field, target] : reals) {
    if (auto refusal = Take(field, ReadRealField(Text(texts, field)), target)) return refusal;
  }
  const std::pair<Field, std::int16_t*> steps[] = {{Field::kXsteps, &p->Xsteps},
                                                   {Field::kZsteps, &p->Zsteps}};
  for (const auto& [field, target] : steps) {
    if (auto refusal = Take(field, ReadStepField(Text(texts, field)), target)) return refusal;
  }
  p->SceneName = CutSceneName(Text(texts, Field::kName));
  if (auto problem = CheckSceneName(p->SceneName)) {
    return JobRefusal{Field::kName, false, 0, *problem};
  }
  return std::nullopt;
}

}  // namespace hillcast
