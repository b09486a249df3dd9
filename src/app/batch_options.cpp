#include "app/batch_options.h"

#include <array>

#include "job/fields.h"

namespace hillcast {

std::span<const BatchOption> BatchOptions() {
  // The eight fields first, under their names in the field table.
  static const std::array<BatchOption, 15> kOptions{{
      {RuleOf(Field::kFormula).option, "TEXT", "the formula f(x,z), for example \"2*sin(x)+z^2\"", true},
      {RuleOf(Field::kX1).option, "A", "one end of the x range", true},
      {RuleOf(Field::kZ1).option, "B", "one end of the z range", true},
      {RuleOf(Field::kX2).option, "C", "the other end of the x range", true},
      {RuleOf(Field::kZ2).option, "D", "the other end of the z range", true},
      {RuleOf(Field::kXsteps).option, "N", "grid cells along x (at least 1; decimal or $hex)", true},
      {RuleOf(Field::kZsteps).option, "M", "grid cells along z (at least 1; decimal or $hex)", true},
      {RuleOf(Field::kName).option, "NAME", "scene name: the files NAME.pov and NAME.inc (cut before the first \".\" "
                       "and to 8 characters)", true},
      {"decimals", "D", "decimal places of every number in both files (1 to 18, default 2)",
       false},
      {"threads", "N", "worker threads (default: all cores; at most the cores are used); the files do "
                          "not depend on it",
       false},
      {"quiet", "", "no progress bar and no summary line", false},
      {"no-space-check", "", "do not refuse a job that the file system cannot hold", false},
      {"help", "", "show this help and exit", false},
      {"version", "", "show the version and exit", false},
      {"", "", "", false},
  }};
  return std::span<const BatchOption>(kOptions.data(), kOptions.size() - 1);
}

}  // namespace hillcast
