#include "console/form.h"

#include "console/form_layout.h"
#include "console/frames.h"
#include "console/line_input.h"
#include "console/message_line.h"

namespace hillcast {
namespace {

struct FormState {
  Console& console;
  LineMemory memory;
  // A refusal of the whole set stays shown until the set is accepted.
  bool job_message_shown = false;
  NameUse names = NameUse::kPovRayFiles;  // what the files ask of the name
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

bool IsNumberField(Field field) { return field != Field::kFormula && field != Field::kName; }

std::string RefusalText(const FieldReading& reading) {
  if (reading.column == 0) return reading.message;
  return "column " + std::to_string(reading.column) + ": " + reading.message;
}

// Reads the field until its text is accepted and returns that text. An
// unreadable text is asked again silently, a refused one with its message.
// A number field's stripe is blanked before every try (it may still hold the
// text of a set that was refused); the formula's and the name's once the
// text is refused.
std::string ReadFieldText(FormState& form, Field field) {
  const FieldPlace& place = PlaceOf(field);
  const bool number = IsNumberField(field);
  RunParameters scratch;
  for (;;) {
    if (number) BlankStripe(form, place);
    std::string line = ReadFilledLine(form, place);
    const FieldReading reading = ReadField(field, line, &scratch, form.names);
    if (reading.verdict != FieldVerdict::kRefused) {
      FieldDone(form);
      if (reading.verdict == FieldVerdict::kAccepted) return line;
      continue;
    }
    Refuse(form, RefusalText(reading));
    if (!number) BlankStripe(form, place);
  }
}

void ReadFields(FormState& form, FieldTexts& texts, bool numbers_only) {
  for (const FieldRule& rule : FieldRules()) {
    if (numbers_only && !IsNumberField(rule.field)) continue;
    texts[static_cast<std::size_t>(rule.field)] = ReadFieldText(form, rule.field);
  }
}

}  // namespace

Job RunForm(Console& console, const JobPreparer& prepare, NameUse names) {
  DrawForm(console);
  FormState form{console, {}, false, names};
  FieldTexts texts;
  ReadFields(form, texts, false);
  PreparedJob prepared = prepare(texts);
  while (const JobRefusal* refusal = std::get_if<JobRefusal>(&prepared)) {
    ShowMessage(console, refusal->message);
    form.job_message_shown = true;
    ReadFields(form, texts, true);
    prepared = prepare(texts);
  }
  if (form.job_message_shown) ClearMessage(console);
  return std::get<Job>(std::move(prepared));
}

}  // namespace hillcast
