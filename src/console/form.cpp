#include "console/form.h"

#include "console/form_layout.h"
#include "console/frames.h"
#include "console/line_input.h"
#include "console/message_line.h"
#include "job/fields.h"
#include "formula/check_formula.h"
#include "output/scene_name.h"

namespace hillcast {
namespace {

struct FormState {
  Console& console;
  LineMemory memory;
  // A refusal of the whole set stays shown until the set is accepted.
  bool job_message_shown = false;
};

void Refuse(FormState& form, std::string_view message) {
  ShowMessage(form.console, message);
  form.job_message_shown = false;
}

// The field's own message, if one is shown, goes once the field is done.
void FieldDone(FormState& form) {
  if (!form.job_message_shown) ClearMessage(form.console);
}

void BlankStripe(FormState& form, const FieldPlace& place) {
  ClearField(form.console, place.first_column, place.row, place.last_column);
}

// Lines are read at the field's start until one is not empty.
std::string ReadFilledLine(FormState& form, const FieldPlace& place) {
  for (;;) {
    form.console.MoveTo(place.first_column, place.row);
    std::string line = ReadLine(form.console, form.memory);
    if (!line.empty()) return line;
  }
}

std::string ReadFormula(FormState& form) {
  const FieldPlace& place = kFieldPlaces[kFormulaField];
  for (;;) {
    std::string line = ReadFilledLine(form, place);
    const std::optional<FormulaProblem> problem = CheckFormula(line);
    if (!problem) {
      FieldDone(form);
      return line;
    }
    Refuse(form, "column " + std::to_string(problem->column) + ": " + problem->message);
    BlankStripe(form, place);
  }
}

// The number fields: the stripe is blanked before every try; an unreadable
// text is asked again silently, a refused one with its message.
template <typename Convert>
auto ReadNumber(FormState& form, FieldIndex index, Convert convert) {
  const FieldPlace& place = kFieldPlaces[index];
  for (;;) {
    BlankStripe(form, place);
    const auto field = convert(ReadFilledLine(form, place));
    if (field.verdict == FieldVerdict::kRefused) {
      Refuse(form, field.message);
      continue;
    }
    FieldDone(form);
    if (field.verdict == FieldVerdict::kAccepted) return field.value;
  }
}

void ReadNumbers(FormState& form, RunParameters& params) {
  params.x1 = ReadNumber(form, kX1Field, ReadRealField);
  params.z1 = ReadNumber(form, kZ1Field, ReadRealField);
  params.x2 = ReadNumber(form, kX2Field, ReadRealField);
  params.z2 = ReadNumber(form, kZ2Field, ReadRealField);
  params.Xsteps = ReadNumber(form, kXstepsField, ReadStepField);
  params.Zsteps = ReadNumber(form, kZstepsField, ReadStepField);
}

std::string ReadName(FormState& form) {
  const FieldPlace& place = kFieldPlaces[kNameField];
  for (;;) {
    std::string name = CutSceneName(ReadFilledLine(form, place));
    const std::optional<std::string> problem = CheckSceneName(name);
    if (!problem) {
      FieldDone(form);
      return name;
    }
    Refuse(form, *problem);
    BlankStripe(form, place);
  }
}

}  // namespace

RunParameters RunForm(Console& console, const JobCheck& check_job) {
  DrawForm(console);
  FormState form{console, {}, false};
  RunParameters params;
  params.Formula = ReadFormula(form);
  ReadNumbers(form, params);
  params.SceneName = ReadName(form);
  while (const std::optional<std::string> problem = check_job(params)) {
    ShowMessage(console, *problem);
    form.job_message_shown = true;
    ReadNumbers(form, params);
  }
  if (form.job_message_shown) ClearMessage(console);
  return params;
}

}  // namespace hillcast
