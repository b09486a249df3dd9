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
// text is asked again silently, a refused one with its message. Returns the
// accepted text.
template <typename Convert>
std::string ReadNumber(FormState& form, FieldIndex index, Convert convert) {
  const FieldPlace& place = kFieldPlaces[index];
  for (;;) {
    BlankStripe(form, place);
    std::string line = ReadFilledLine(form, place);
    const auto field = convert(line);
    if (field.verdict == FieldVerdict::kRefused) {
      Refuse(form, field.message);
      continue;
    }
    FieldDone(form);
    if (field.verdict == FieldVerdict::kAccepted) return line;
  }
}

void ReadNumbers(FormState& form, FieldTexts& texts) {
  texts[kX1Field] = ReadNumber(form, kX1Field, ReadRealField);
  texts[kZ1Field] = ReadNumber(form, kZ1Field, ReadRealField);
  texts[kX2Field] = ReadNumber(form, kX2Field, ReadRealField);
  texts[kZ2Field] = ReadNumber(form, kZ2Field, ReadRealField);
  texts[kXstepsField] = ReadNumber(form, kXstepsField, ReadStepField);
  texts[kZstepsField] = ReadNumber(form, kZstepsField, ReadStepField);
}

// Returns the line as typed; the job cuts it again.
std::string ReadName(FormState& form) {
  const FieldPlace& place = kFieldPlaces[kNameField];
  for (;;) {
    std::string line = ReadFilledLine(form, place);
    const std::optional<std::string> problem = CheckSceneName(CutSceneName(line));
    if (!problem) {
      FieldDone(form);
      return line;
    }
    Refuse(form, *problem);
    BlankStripe(form, place);
  }
}

}  // namespace

Job RunForm(Console& console, const JobPreparer& prepare) {
  DrawForm(console);
  FormState form{console, {}, false};
  FieldTexts texts;
  texts[kFormulaField] = ReadFormula(form);
  ReadNumbers(form, texts);
  texts[kNameField] = ReadName(form);
  PreparedJob prepared = prepare(texts);
  while (const JobRefusal* refusal = std::get_if<JobRefusal>(&prepared)) {
    ShowMessage(console, refusal->message);
    form.job_message_shown = true;
    ReadNumbers(form, texts);
    prepared = prepare(texts);
  }
  if (form.job_message_shown) ClearMessage(console);
  return std::get<Job>(std::move(prepared));
}

}  // namespace hillcast
