// How the form (and the batch tool, which takes the same fields) reads what
// is typed into each field.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/real6.h"
#include "job/run_parameters.h"

namespace hillcast {

// The eight fields in the order the form reads them.
enum class Field : std::size_t { kFormula, kX1, kZ1, kX2, kZ2, kXsteps, kZsteps, kName };
inline constexpr std::size_t kFieldCount = 8;

// The text of every field as typed, indexed by Field.
using FieldTexts = std::array<std::string, kFieldCount>;

// The longest text a field takes: the form's line input stops there.
inline constexpr std::size_t kFieldTextLimit = 126;

// Why the run cannot use the fields.
struct JobRefusal {
  std::optional<Field> field;  // none: the set as a whole (the ranges, the grid, the space)
  bool unreadable = false;     // not a number of the field's syntax
  int column = 0;              // in the formula, from 1; 0 where none is meant
  std::string message;         // without the column
};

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

// Reads the eight texts in field order into *params; the first field the run
// cannot use is refused.
std::optional<JobRefusal> ReadFields(const FieldTexts& texts, RunParameters* params);

}  // namespace hillcast
