// The batch tool's options: one table serves the parser, --help and the
// manual page. Each row carries the function that applies its value to the
// request, as the field table's rows carry their readers.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace hillcast {

struct BatchRequest;

struct BatchOption {
  std::string_view name;      // without the leading "--"
  std::string_view argument;  // "" for a flag
  std::string_view help;
  bool required;
  // Applies the value ("" for a flag) to the request; returns the message
  // naming the option when the run cannot use it, or "".
  std::string (*apply)(std::string_view value, BatchRequest* request);
  // Stands for other options: applied before them, so that any of them given
  // besides it wins.
  bool applied_first = false;
  // The interactive tool takes it on its command line too: the options that
  // shape the files (and where they go), not those of the batch run.
  bool form = false;
};

std::span<const BatchOption> BatchOptions();

inline constexpr std::string_view kBatchUsage =
    "hillcast-batch --formula TEXT --x1 A --z1 B --x2 C --z2 D --xsteps N --zsteps M "
    "--name NAME [options]";
inline constexpr std::string_view kBatchSummary =
    "Writes NAME.pov (a ready-to-render POV-Ray scene) and NAME.inc (the surface y = f(x, z) "
    "as smooth triangles) into the current directory, exactly as the interactive tool does "
    "for the same eight fields; with --format obj, ply, stl or gltf, the surface alone "
    "for other programs (NAME.obj, NAME.ply, NAME.stl or NAME.glb).";
inline constexpr std::string_view kBatchExample =
    "hillcast-batch --formula \"2*sin(x)+z^2\" --x1 -1 --z1 -1 --x2 1 --z2 1 --xsteps 40 "
    "--zsteps 40 --name demo && povray +Idemo.pov +W640 +H480";

}  // namespace hillcast
