// The format table: one row per word of --format, saying all that the rest
// of the tool needs to know of a format (its help, the files it writes, its
// size estimate, how many faces a cell gives) and which writer makes its
// surface file. Adding a format is one writer module and one row here.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "output/mesh_writer.h"
#include "output/output_names.h"
#include "output/povray/scene_writer.h"

namespace hillcast {

class Job;
enum class MeshFormat;

struct FormatRow {
  MeshFormat format;
  std::string_view word;         // --format's value
  std::string_view help;         // what --help says of it, in brackets after the word
  std::string_view extension;    // the surface file's, NAME.EXT (output_names.h)
  bool pov_scene;                // NAME.pov, which includes the surface file, goes with it
  std::uint64_t faces_per_cell;  // the triangles of one cell written
  // The points are number text at the run's decimals (--decimals), which
  // the sweep's cut of a rim cell then takes into account; false for the
  // formats that write them in full (floats, 16-bit heights).
  bool decimal_points;
  // The fewest bytes the surface file of the grid takes at these decimals:
  // the free-space check (the scene's own bytes are counted besides).
  std::uint64_t (*minimum_bytes)(const MeshGrid& grid, int decimals);
  // The writer of the surface file.
  std::unique_ptr<MeshWriter> (*make)(const Job& job);
  // Whether the format can hold the whole grid (nullptr: any grid).
  bool (*fits)(const MeshGrid& grid) = nullptr;
  // A second file beside the surface's: NAME and this ("" for none).
  std::string_view companion = {};
  // Whether cells may be left out (--holes).
  bool takes_holes = true;
  // Whether the grid may be refined (--refine): the writer takes fans
  // (MeshWriter::WritesFans).
  bool takes_refine = true;

  // A format with POV-Ray files needs a name POV-Ray can declare; the
  // others a file name alone.
  constexpr NameUse name_use() const noexcept {
    return pov_scene ? NameUse::kPovRayFiles : NameUse::kFileAlone;
  }
};

// In the order --help lists them; the first is the default.
std::span<const FormatRow> FormatRows();
const FormatRow& FormatOf(MeshFormat format);
// The row of a --format word, or nullptr.
const FormatRow* FindFormat(std::string_view word);
// --format's help: every word with its help.
std::string FormatHelp();

// The fewest bytes of a scene file: counted in the free-space check when a
// scene goes with the format.
inline constexpr std::uint64_t kSceneMinimumBytes = 100;

std::unique_ptr<MeshWriter> MakeMeshWriter(const Job& job);
std::unique_ptr<SceneWriter> MakeSceneWriter(const Job& job);

}  // namespace hillcast
