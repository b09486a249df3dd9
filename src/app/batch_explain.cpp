/*
 * Builds the text for --explain, or one refusal, without sampling or writing. Field faults are
 * looked for before option faults, then the formula's lines are gathered, and the grid is planned
 * only when its ends and step counts were all given. A grid that cannot be planned turns the whole
 * answer into a refusal.
 */
#include "app/batch_explain.h"

#include <vector>

#include "job/output_formats.h"
#include "job/reading_notes.h"
#include "sampler/grid_plan.h"

namespace hillcast {
namespace {

// With even one of the six missing, the grid is left out without a message and only the formula is
// explained.
bool GridGiven(const FieldSet& given) {
  for (const Field field :
       {Field::kX1, Field::kZ1, Field::kX2, Field::kZ2, Field::kXsteps, Field::kZsteps}) {
    if (!given[static_cast<std::size_t>(field)]) return false;
  }
  return true;
}

}  // namespace

BatchExplanation ExplainRequest(const BatchRequest& request) {
  BatchExplanation out;
  RunParameters params;
  // A field at fault comes first, then an option, as in a run.
  if (auto refusal = ReadFields(request.fields, request.given, &params,
                                FormatOf(request.options.format).name_use())) {
    out.refusal = BatchRefusalText(*refusal, request.fields);
    return out;
  }
  // ApplyValues only records this message, so it has to be picked up here or a bad option would
  // pass unnoticed.
  if (!request.options_problem.empty()) {
    out.refusal = request.options_problem;
    return out;
  }
  std::vector<std::string> lines = FormulaExplanation(params.Formula);
  if (GridGiven(request.given)) {
    GridPlan plan;
    if (auto message = PlanGrid(params.x1, params.z1, params.x2, params.z2, params.Xsteps,
                                params.Zsteps, &plan)) {
      out.refusal = *message;
      return out;
    }
    lines.push_back("the grid has " + std::to_string(plan.xs.cells()) + " cells along x and " +
                    std::to_string(plan.zs.cells()) + " along z");
    for (std::string& note : GridNotes(params, plan, request.fields))
      lines.push_back(std::move(note));
  }
  for (const std::string& line : lines) out.text += line + "\n";
  return out;
}

}  // namespace hillcast
