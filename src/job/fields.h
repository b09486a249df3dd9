// The eight fields of the form, which the batch tool takes as options: one
// table says, for each, its prompt, its option, how its text is read and
// what is refused. The form and the batch tool both walk it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/real6.h"
#include "job/run_parameters.h"
#include "output/output_names.h"

namespace hillcast {

// The fields in the order the form reads them.
enum class Field : std::size_t { kFormula, kX1, kZ1, kX2, kZ2, kXsteps, kZsteps, kName };
inline constexpr std::size_t kFieldCount = 8;

// The text of every field as typed, indexed by Field.
using FieldTexts = std::array<std::string, kFieldCount>;

// The longest text a field takes: the form's line input stops there, and the
// batch tool refuses a longer one at column 127.
inline constexpr std::size_t kFieldTextLimit = 126;

enum class FieldVerdict {
  kAccepted,
  kUnreadable,  // not a number of the field's syntax: asked again silently
  kRefused,     // readable, but the run cannot use it: asked again with message
};

// What reading one field's text gave.
struct FieldReading {
  FieldVerdict verdict = FieldVerdict::kUnreadable;
  // Why a text is refused; for an unreadable number of the field's syntax
  // that is beyond its range, why it cannot be read (the form, which asks
  // again silently, does not show it).
  std::string message;
  int column = 0;         // where in the text the message points, from 1; 0: nowhere
  std::string hint = {};  // more help, where a message line has room (FormulaProblem)
};

struct FieldRule {
  Field field;
  std::string_view prompt;    // on the form, seven characters
  std::string_view option;    // the batch tool's option, without "--"
  std::string_view syntax;    // what an unreadable text is not, "a number"
  std::string_view too_long;  // the refusal of a text beyond kFieldTextLimit
  // Reads the text; when it is accepted, stores the field's value in *params.
  // `names`: what the run's files ask of the name field (output_names.h).
  FieldReading (*read)(std::string_view text, NameUse names, RunParameters* params);
};

// In field order.
const std::array<FieldRule, kFieldCount>& FieldRules();
inline const FieldRule& RuleOf(Field field) {
  return FieldRules()[static_cast<std::size_t>(field)];
}

// The field's rule applied to its text: the length, then the reader.
// `names` as the run's format asks (FormatRow::name_use).
FieldReading ReadField(Field field, std::string_view text, RunParameters* params,
                       NameUse names = NameUse::kPovRayFiles);

// Why the run cannot use the fields.
struct JobRefusal {
  std::optional<Field> field;  // none: the set as a whole (the ranges, the grid, the space)
  bool unreadable = false;     // not a number of the field's syntax, or beyond its range
  int column = 0;              // in the field's text, from 1; 0 where none is meant
  std::string message;         // without the column
  std::string hint = {};       // more help, where a message line has room (FormulaProblem)
};

// Reads the eight texts in field order into *params; the first field the run
// cannot use is refused.
std::optional<JobRefusal> ReadFields(const FieldTexts& texts, RunParameters* params,
                                     NameUse names = NameUse::kPovRayFiles);

// The same for the fields marked given only; the others are left alone.
using FieldSet = std::array<bool, kFieldCount>;
std::optional<JobRefusal> ReadFields(const FieldTexts& texts, const FieldSet& given,
                                     RunParameters* params, NameUse names = NameUse::kPovRayFiles);

// The syntax of the number fields, with the value each stores.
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

}  // namespace hillcast
