// The compiler's entry: a formula text through every pass, from the literals
// to the register program. The passes, in order: literal_pass,
// function_pass, node_splitter, tree_array, program.
#pragma once
#include <string_view>

#include "formula/compiled_formula.h"
#include "formula/literal_pass.h"

namespace hillcast {

// Compiles any text (up to 255 bytes; longer text is cut) and refuses
// nothing: a text outside the syntax still yields some tree, safely. With a
// trace (formula/compile_trace.h), also records there what the passes leave
// on the way.
CompiledFormula CompileFormula(std::string_view formula, CompileTrace* trace = nullptr);

// The typed formula as the splitter takes it: every literal a pool letter,
// every call a pair of bracket codes, no blank (the passes before the nodes).
// The compile splits this text; the formula's reading splits it too.
FormulaText SplittableText(const FormulaText& typed);

}  // namespace hillcast
