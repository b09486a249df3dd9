#include "app/batch_options.h"

#include <array>

#include "job/fields.h"

namespace hillcast {

std::span<const BatchOption> BatchOptions() {
  // The eight fields first, under their names in the field table.
  static const std::array<BatchOption, 21> kOptions{{
      {RuleOf(Field::kFormula).option, "TEXT", "the formula f(x,z), for example \"2*sin(x)+z^2\"",
       true},
      {RuleOf(Field::kX1).option, "A", "one end of the x range", true},
      {RuleOf(Field::kZ1).option, "B", "one end of the z range", true},
      {RuleOf(Field::kX2).option, "C", "the other end of the x range", true},
      {RuleOf(Field::kZ2).option, "D", "the other end of the z range", true},
      {RuleOf(Field::kXsteps).option, "N", "grid cells along x (at least 1; decimal or $hex)",
       true},
      {RuleOf(Field::kZsteps).option, "M", "grid cells along z (at least 1; decimal or $hex)",
       true},
      {RuleOf(Field::kName).option, "NAME",
       "scene name: the files NAME.pov and NAME.inc (cut before the first \".\" "
       "and to 8 characters)",
       true},
      {"decimals", "D",
       "decimal places of every number in both files: 1 to 18, or auto for the "
       "fewest that draw the grid faithfully (default 2)",
       false},
      {"normals", "MODE",
       "computed (the default: as sampled) or unit (each normal scaled to "
       "length 1, same direction)",
       false},
      {"format", "FORMAT",
       "the surface in NAME.inc: union (the default: smooth triangles) or "
       "mesh2 (each point once; under a third of the bytes, parsed faster)",
       false},
      {"scene", "SCENE",
       "fixed (the default: the camera and light of the form) or fit (camera, "
       "lights and colours fitted to the surface)",
       false},
      {"holes", "", "leave out the cells that touch a point without value instead of stopping",
       false},
      {"pretty", "",
       "the same as --normals unit --decimals auto --format mesh2 --scene fit "
       "(options given besides it win)",
       false},
      {"render", "SIZE",
       "after writing the files, render NAME.png with POV-Ray at SIZE pixels, "
       "given as WIDTHxHEIGHT (for example 640x480), antialiased",
       false},
      {"threads", "N",
       "worker threads (default: all cores, the writer on one and the workers on the "
       "others; at most the cores are used); the files do not depend on it",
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
