/*
 * Puts into words where a run departs from what was typed. For the formula, ReadFormulaTree
 * supplies both readings and the powers, which FormulaNotes reports only where the value differs
 * and FormulaExplanation reports in full. For the grid, each axis goes through two comparisons:
 * the typed text with the stored count, then the stored count with the cells of the plan. JobNotes
 * joins both lists, which stay empty when nothing departs.
 */
#include "job/reading_notes.h"

#include <optional>
#include <utility>

#include "common/number_text.h"
#include "formula/formula_reading.h"

namespace hillcast {
namespace {

// Strips blanks only, not tabs. The result is a view into text and must not outlive it. Once a
// first character is found the search for the last cannot fail, so its result needs no check.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "x^0.5 computes x^1: ..." for one power.
std::string PowerLine(const PowerReading& power) {
  std::string line =
      power.power + " computes " + power.computed + ": \"^\" drops the fraction of its exponent";
  // Without its fraction an exponent such as 0.5 or -0.5 would be 0; the note says it counts as 1
  // or -1 instead, by the exponent's sign.
  if (power.only_fraction) {
    line += power.exponent < 0 ? ", and a fraction alone counts as -1"
                               : ", and a fraction alone counts as 1";
  }
  if (power.square_root) line += "; for the square root write sqrt(" + power.base + ")";
  return line;
}

std::string ReadsAs(std::string_view formula, const FormulaReading& reading) {
  return std::string(Trimmed(formula)) + " reads as " + reading.as_read;
}

// A count typed beyond 16 bits, of which the form keeps the low ones.
void LowBitsNote(char axis, std::string_view text, int stored, std::vector<std::string>* notes) {
  const std::optional<std::int32_t> typed = ParseInteger(text);
  // Text that is not an integer gets no note here, nor does a count that was stored unchanged.
  // 65537 is stored as 65537 - 65536 = 1, the case that needs the singular "cell" below.
  if (!typed || *typed == stored) return;
  const std::string name(1, axis);
  notes->push_back("--" + name + "steps " + std::string(Trimmed(text)) +
                   " keeps its low 16 bits: " + std::to_string(stored) +
                   (stored == 1 ? " cell along " : " cells along ") + name);
}

// One axis: its stored count, the cells the positions give.
void AxisNote(char axis, int typed, int cells, std::vector<std::string>* notes) {
  // typed is the count as stored, after the cut to 16 bits, so one axis can get both notes: 70000
  // is first told as 4464, and 4464 is then compared with the cells.
  if (cells == typed) return;
  const std::string name(1, axis);
  std::string note = "--" + name + "steps " + std::to_string(typed) + " gives ";
  if (cells == 0) {
    note += "no cells along " + name + ": " + name + "1 and " + name + "2 are equal";
  } else {
    note += std::to_string(cells) + " cells along " + name +
            ": the step is tiny beside the positions, which are rounded as they are stored";
  }
  notes->push_back(std::move(note));
}

}  // namespace

std::vector<std::string> FormulaNotes(std::string_view formula) {
  const FormulaReading reading = ReadFormulaTree(formula);
  std::vector<std::string> notes;
  // A formula grouped otherwise but with the same value passes without a note.
  if (!reading.same_value) notes.push_back(ReadsAs(formula, reading));
  for (const PowerReading& power : reading.powers) notes.push_back(PowerLine(power));
  return notes;
}

std::vector<std::string> FormulaExplanation(std::string_view formula) {
  const FormulaReading reading = ReadFormulaTree(formula);
  std::vector<std::string> lines{ReadsAs(formula, reading)};
  // Equal texts are tested first, as they would otherwise be told as another grouping with the
  // same value.
  if (reading.school == reading.as_read) {
    lines.push_back("school arithmetic reads it the same way");
  } else if (reading.same_value) {
    lines.push_back("school arithmetic reads it as " + reading.school + ", the same value");
  } else {
    lines.push_back("school arithmetic reads it as " + reading.school + ", another value");
  }
  for (const PowerReading& power : reading.powers) lines.push_back(PowerLine(power));
  return lines;
}

std::vector<std::string> GridNotes(const RunParameters& params, const GridPlan& plan,
                                   const FieldTexts& typed) {
  std::vector<std::string> notes;
  LowBitsNote('x', typed[static_cast<std::size_t>(Field::kXsteps)], params.Xsteps, &notes);
  LowBitsNote('z', typed[static_cast<std::size_t>(Field::kZsteps)], params.Zsteps, &notes);
  // Without a row the x axis is not walked at all: only z is told.
  if (plan.zs.cells() == 0) {
    // If Zsteps is itself 0, AxisNote sees no difference and adds nothing.
    AxisNote('z', params.Zsteps, 0, &notes);
    return notes;
  }
  AxisNote('x', params.Xsteps, plan.xs.cells(), &notes);
  AxisNote('z', params.Zsteps, plan.zs.cells(), &notes);
  return notes;
}

std::vector<std::string> JobNotes(const Job& job, const FieldTexts& typed) {
  std::vector<std::string> notes = FormulaNotes(job.params().Formula);
  for (std::string& note : GridNotes(job.params(), job.grid(), typed)) {
    notes.push_back(std::move(note));
  }
  return notes;
}

}  // namespace hillcast
