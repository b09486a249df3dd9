#include "app/batch_options.h"

#include <array>

namespace hillcast {

std::span<const BatchOption> BatchOptions() {
  static constexpr std::array<BatchOption, 15> kOptions{{
      {"formula", "TEXT", "the formula f(x,z), for example \"2*sin(x)+z^2\"", true},
      {"x1", "A", "one end of the x range", true},
      {"z1", "B", "one end of the z range", true},
      {"x2", "C", "the other end of the x range", true},
      {"z2", "D", "the other end of the z range", true},
      {"xsteps", "N", "grid cells along x (at least 1; decimal or $hex)", true},
      {"zsteps", "M", "grid cells along z (at least 1; decimal or $hex)", true},
      {"name", "NAME", "scene name: the files NAME.pov and NAME.inc (cut before the first \".\" "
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
