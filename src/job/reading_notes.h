// Notes for a run that may not draw what its fields seem to say: a formula
// whose operators group otherwise than school arithmetic has them, a power
// whose constant exponent has a fraction the power rule drops, a grid with
// another number of cells than was typed. Each note is one line of plain
// words; the batch tool prints them before it runs.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "job/fields.h"
#include "job/job.h"
#include "job/run_parameters.h"
#include "sampler/grid_plan.h"

namespace hillcast {

// "sqrt(1-x^2-z^2) reads as sqrt(1-(x^2-z^2))" when the compiler's reading
// gives another value than school arithmetic's, then one line per power whose
// constant exponent has a fraction. None for a formula that means what it
// seems to. The formula must be inside the syntax.
std::vector<std::string> FormulaNotes(std::string_view formula);

// The reading always, then school arithmetic's verdict on it, then the
// powers' lines: what --explain shows of a formula.
std::vector<std::string> FormulaExplanation(std::string_view formula);

// One line per axis whose typed count keeps only its low 16 bits, as the
// form's rule has it ("--xsteps 70000 keeps its low 16 bits: 4464 cells along
// x"), and one per axis whose cells, counted along the accumulated positions,
// are not that count: "--xsteps 1000 gives 1100 cells along x: ...". typed
// holds the fields as given.
std::vector<std::string> GridNotes(const RunParameters& params, const GridPlan& plan,
                                   const FieldTexts& typed);

// The formula's notes, then the grid's.
std::vector<std::string> JobNotes(const Job& job, const FieldTexts& typed);

}  // namespace hillcast
