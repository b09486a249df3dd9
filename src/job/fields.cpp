/*
 * Turns the typed texts of the fields into run parameters through one table of rules. ReadFields
 * walks the table and stops at the first field that is not accepted; ReadField checks the length,
 * then hands the text to the row's reader, which parses, checks and stores it. A reader writes its
 * parameter only on acceptance, so after a refusal the earlier fields are already stored, while
 * the refused one and those behind it keep their old values.
 */
#include "job/fields.h"

#include <string>

#include "common/number_text.h"
#include "formula/check_formula.h"
#include "output/output_names.h"

namespace hillcast {

RealField ReadRealField(std::string_view text) {
  static constexpr std::string_view kTooLarge =
      "This number is too large: its size must stay below 1.7E38.";
  RealField field;
  const std::optional<Extended> typed = ParseReal(text);
  if (!typed) {
    // Unreadable, and the form asks again without a word; but a number
    // beyond even the extended range (1e5000) is a number all the same, and
    // the message, which the batch tool shows, says why it cannot be used.
    if (HasRealSyntax(text)) field.message = kTooLarge;
    // The verdict is still the default kUnreadable, with or without a message.
    return field;
  }
  // Second, narrower range check: 1e39 parses as an extended value but has no Real6 form. What is
  // kept below is the stored form, not the typed value.
  const std::optional<Real6> stored = Real6::FromExtended(*typed);
  if (!stored) {
    field.verdict = FieldVerdict::kRefused;
    field.message = kTooLarge;
    return field;
  }
  field.verdict = FieldVerdict::kAccepted;
  field.value = stored->value();
  return field;
}

StepField ReadStepField(std::string_view text) {
  StepField field;
  const std::optional<std::int32_t> typed = ParseInteger(text);
  if (!typed) {
    // As for a real field: unreadable, with a word for the batch tool.
    if (HasIntegerSyntax(text)) {
      field.message = "This number is too large: a cell count must fit in 32 bits (-2147483648 to "
                      "2147483647).";
    }
    return field;
  }
  // The test below sees the low 16 bits, not the typed number: 65537 becomes 1 and is accepted,
  // 40000 becomes -25536 and is refused.
  field.value = Low16(*typed);
  if (field.value < 1) {
    field.verdict = FieldVerdict::kRefused;
    field.message = "The cell count must be at least 1";
    // Only a number changed by the cut gets the explanation; 0 or -5 gets the plain sentence.
    if (field.value != *typed) {
      field.message += " (" + std::to_string(*typed) +
                       " keeps its low 16 bits: " + std::to_string(field.value) + ")";
    }
    field.message += ".";
    return field;
  }
  field.verdict = FieldVerdict::kAccepted;
  return field;
}

namespace {

FieldReading Accepted() { return {FieldVerdict::kAccepted, {}, 0}; }

// Column 0, as a number's message concerns the whole text.
template <typename Reading>
FieldReading VerdictOf(const Reading& reading) {
  return {reading.verdict, reading.message, 0};
}

FieldReading ReadFormula(std::string_view text, NameUse, RunParameters* p) {
  if (auto problem = CheckFormula(text)) {
    return {FieldVerdict::kRefused, problem->message, problem->column, problem->hint};
  }
  p->Formula = std::string(text);
  return Accepted();
}

// The target member is a template argument, so each field gets a plain function that fits
// FieldRule::read while all share one body.
template <Extended RunParameters::*kTarget>
FieldReading ReadReal(std::string_view text, NameUse, RunParameters* p) {
  const RealField field = ReadRealField(text);
  if (field.verdict == FieldVerdict::kAccepted) p->*kTarget = field.value;
  return VerdictOf(field);
}

template <std::int16_t RunParameters::*kTarget>
FieldReading ReadSteps(std::string_view text, NameUse, RunParameters* p) {
  const StepField field = ReadStepField(text);
  if (field.verdict == FieldVerdict::kAccepted) p->*kTarget = field.value;
  return VerdictOf(field);
}

FieldReading ReadName(std::string_view text, NameUse names, RunParameters* p) {
  // Cut first, so that the name checked is the very name stored.
  std::string name = CutSceneName(text);
  if (auto problem = CheckSceneName(name, names)) return {FieldVerdict::kRefused, *problem, 0};
  p->SceneName = std::move(name);
  return Accepted();
}

constexpr std::string_view kNumber = "a number", kWholeNumber = "a whole number";
constexpr std::string_view kNumberTooLong = "a number has at most 126 characters";

// Rows must stand in the order of the Field enum: RuleOf indexes by it, and a misplaced row would
// give a field another's prompt and reader. The order also decides which refusal is reported
// first.
constexpr std::array<FieldRule, kFieldCount> kRules{{
    {Field::kFormula, "f(x,z)=", "formula", "", "a formula has at most 126 characters",
     ReadFormula},
    {Field::kX1, "x1    =", "x1", kNumber, kNumberTooLong, ReadReal<&RunParameters::x1>},
    {Field::kZ1, "z1    =", "z1", kNumber, kNumberTooLong, ReadReal<&RunParameters::z1>},
    {Field::kX2, "x2    =", "x2", kNumber, kNumberTooLong, ReadReal<&RunParameters::x2>},
    {Field::kZ2, "z2    =", "z2", kNumber, kNumberTooLong, ReadReal<&RunParameters::z2>},
    {Field::kXsteps, "Xsteps=", "xsteps", kWholeNumber, kNumberTooLong,
     ReadSteps<&RunParameters::Xsteps>},
    {Field::kZsteps, "Zsteps=", "zsteps", kWholeNumber, kNumberTooLong,
     ReadSteps<&RunParameters::Zsteps>},
    {Field::kName, "Name  :", "name", "", "a name has at most 126 characters", ReadName},
}};

}  // namespace

const std::array<FieldRule, kFieldCount>& FieldRules() { return kRules; }

FieldReading ReadField(Field field, std::string_view text, RunParameters* params, NameUse names) {
  const FieldRule& rule = RuleOf(field);
  // A text of 126 characters passes; for a longer one the column is 127, the first character too
  // many.
  if (text.size() > kFieldTextLimit) {
    return {FieldVerdict::kRefused, std::string(rule.too_long),
            static_cast<int>(kFieldTextLimit) + 1};
  }
  return rule.read(text, names, params);
}

std::optional<JobRefusal> ReadFields(const FieldTexts& texts, RunParameters* params,
                                     NameUse names) {
  FieldSet all;
  all.fill(true);
  return ReadFields(texts, all, params, names);
}

std::optional<JobRefusal> ReadFields(const FieldTexts& texts, const FieldSet& given,
                                     RunParameters* params, NameUse names) {
  for (const FieldRule& rule : FieldRules()) {
    // A field not given keeps what *params already held, so a caller can fill in defaults
    // beforehand.
    if (!given[static_cast<std::size_t>(rule.field)]) continue;
    const FieldReading reading =
        ReadField(rule.field, texts[static_cast<std::size_t>(rule.field)], params, names);
    if (reading.verdict != FieldVerdict::kAccepted) {
      // The message may be empty for an unreadable text; the flag then tells the caller to word
      // it, for which the rule has its syntax.
      return JobRefusal{rule.field, reading.verdict == FieldVerdict::kUnreadable, reading.column,
                        reading.message, reading.hint};
    }
  }
  return std::nullopt;
}

}  // namespace hillcast
