/*
 * Holds the option table and, for each row, the function that checks a value and stores it in the
 * BatchRequest. Such a function returns an empty string on success or the message to show, and on
 * failure leaves the setting as it was or unset. ApplyValues calls them for the options given,
 * first the rows marked to go first, then the rest in table order, whatever the order on the
 * command line. Several functions read what earlier rows stored, above all the format, so the
 * order of the rows is part of the checks.
 */
#include "app/batch_options.h"

#include <sys/stat.h>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "app/batch_args.h"
#include "app/render_runner.h"
#include "common/number_text.h"
#include "job/fields.h"
#include "job/output_formats.h"
#include "output/numbers/real_text.h"
#include "sampler/refine_grid.h"

namespace hillcast {
namespace {

// The eight fields keep their texts: PrepareJob reads them.
template <Field kField>
std::string ApplyField(std::string_view value, BatchRequest* r) {
  r->fields[static_cast<std::size_t>(kField)] = std::string(value);
  // The flag is kept apart from the text so that an empty value, as in "--x1=", still counts as
  // given.
  r->given[static_cast<std::size_t>(kField)] = true;
  return {};
}

// With "auto" the stored number of decimals is left untouched; only the flag changes.
std::string ApplyDecimals(std::string_view value, BatchRequest* r) {
  if (value == "auto") {
    r->options.auto_decimals = true;
    return {};
  }
  const auto d = ParseInteger(value);
  if (!d || *d < 1 || *d > kMaxDecimals) {
    return "--decimals: give a whole number from 1 to " + std::to_string(kMaxDecimals) +
           ", or auto";
  }
  // The flag may already be set by --pretty, which is applied first. In "--pretty --decimals 3" it
  // goes from true back to false here, and 3 counts.
  r->options.auto_decimals = false;
  r->options.decimals = *d;
  return {};
}

// One of a few words, or the message naming the option and the words.
template <typename T>
std::string ApplyChoice(std::string_view value, std::string_view option,
                        std::initializer_list<std::pair<const char*, T>> choices, T* target) {
  // The list for the message grows while the words are compared, so it is complete exactly when
  // none matched: for --normals it ends as "computed or unit".
  std::string words;
  for (const auto& [word, choice] : choices) {
    if (value == word) {
      *target = choice;
      return {};
    }
    words += words.empty() ? word : std::string(" or ") + word;
  }
  return "--" + std::string(option) + ": give " + words;
}

std::string ApplyNormals(std::string_view value, BatchRequest* r) {
  return ApplyChoice(
      value, "normals",
      {std::pair{"computed", NormalLength::kAsComputed}, std::pair{"unit", NormalLength::kUnit}},
      &r->options.normals);
}

// The words are the format table's.
std::string ApplyFormat(std::string_view value, BatchRequest* r) {
  // A word that is not found leaves the format as it was. ApplyValues still runs the later rows,
  // which then judge by that earlier format, but the first message is the one kept.
  if (const FormatRow* row = FindFormat(value)) {
    r->options.format = row->format;
    return {};
  }
  std::string words;
  const auto rows = FormatRows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The separator depends on the place: with three rows a, b and c this gives "a, b or c", the "
    // or " coming only before the last.
    if (i > 0) words += i + 1 == rows.size() ? " or " : ", ";
    words += rows[i].word;
  }
  return "--format: give " + words;
}

// The format's row is applied before: a format without a scene takes no --scene.
std::string ApplyScene(std::string_view value, BatchRequest* r) {
  // Without --format this is the request's initial format, or mesh2 when --pretty was given.
  const FormatRow& format = FormatOf(r->options.format);
  if (!format.pov_scene) {
    return "--scene: --format " + std::string(format.word) + " writes no POV-Ray scene";
  }
  return ApplyChoice(value, "scene",
                     {std::pair{"fixed", SceneKind::kFixed}, std::pair{"fit", SceneKind::kFit}},
                     &r->options.scene);
}

// The value is ignored because the row takes none; being called at all means that the option was
// given.
std::string ApplyHoles(std::string_view, BatchRequest* r) {
  const FormatRow& format = FormatOf(r->options.format);
  if (!format.takes_holes) {
    return "--holes: --format " + std::string(format.word) +
           " has no holes: every cell is in it; give another format";
  }
  r->options.holes = true;
  return {};
}

// LOW,HIGH: two numbers with a Real6 form, LOW below HIGH. Implies --holes.
std::string ApplyClip(std::string_view value, BatchRequest* r) {
  const FormatRow& format = FormatOf(r->options.format);
  if (!format.takes_holes) {
    return "--clip: --format " + std::string(format.word) +
           " has no holes, and a clipped surface has them; give another format";
  }
  // For "-1,3" the comma is at 2, so the low text is "-1" and the high text "3". Everything after
  // the first comma belongs to the high text.
  const std::size_t comma = value.find(',');
  // Gives no value when the text is not a number or has no Real6 form. Otherwise it returns the
  // number after its passage through Real6, not the one typed, so the limits have the precision of
  // that form.
  const auto number = [](std::string_view text) -> std::optional<Extended> {
    const std::optional<Extended> typed = ParseReal(text);
    const std::optional<Real6> stored = typed ? Real6::FromExtended(*typed) : std::nullopt;
    if (!stored) return std::nullopt;
    return stored->value();
  };
  const std::optional<Extended> low =
      comma == std::string_view::npos ? std::nullopt : number(value.substr(0, comma));
  const std::optional<Extended> high =
      comma == std::string_view::npos ? std::nullopt : number(value.substr(comma + 1));
  if (!low || !high) return "--clip: give the height range as LOW,HIGH, for example -1,3";
  // The stored values are compared, so two different texts that come to the same Real6 number are
  // refused too, as an empty range.
  if (*low >= *high) return "--clip: LOW must lie below HIGH";
  r->options.clip = HeightClip{*low, *high};
  // Set here because --holes itself need not be given. The row for --clip must stay above the one
  // for --solid, which looks at both settings.
  r->options.holes = true;
  return {};
}

// After the format's row and --holes'.
std::string ApplySolid(std::string_view value, BatchRequest* r) {
  // The test is for a format with a POV-Ray scene, so it also refuses --solid when no format was
  // given and the initial one has such a scene.
  if (FormatOf(r->options.format).pov_scene) {
    return "--solid: give --format obj, ply, stl or gltf with it";
  }
  // Tested before the holes, since --clip sets those as well. In the other order, "--clip -1,3
  // --solid -2" would be told to leave out a --holes that was never typed.
  if (r->options.clip) return "--solid: a clipped surface makes no solid; leave out --clip";
  if (r->options.holes) return "--solid: a surface with holes makes no solid; leave out --holes";
  const std::optional<Extended> typed = ParseReal(value);
  const std::optional<Real6> stored = typed ? Real6::FromExtended(*typed) : std::nullopt;
  if (!stored) return "--solid: give the base as a number, for example -1";
  // Only the number itself is checked here. How the base lies to the surface depends on heights
  // that are not known while options are applied.
  r->options.solid_base = stored->value();
  return {};
}

// Declared ahead of its definition because ApplyHeightScale needs the list of words for its
// message.
std::string FormatWords(bool FormatRow::*what);

// After the format's row, --scene's and --pretty's: only the fitted scene
// scales heights, so a format without a POV-Ray scene would drop the factor.
std::string ApplyHeightScale(std::string_view value, BatchRequest* r) {
  const FormatRow& format = FormatOf(r->options.format);
  // This has to come before the scene test. "--pretty --format obj" leaves the scene at kFit, so
  // the scene test alone would let a factor through for a format that cannot use it.
  if (!format.pov_scene) {
    return "--height-scale: --format " + std::string(format.word) +
           " writes no POV-Ray scene, and only the fitted scene scales heights; give " +
           FormatWords(&FormatRow::pov_scene);
  }
  if (r->options.scene != SceneKind::kFit) {
    return "--height-scale: only the fitted scene scales heights; give --scene fit or --pretty";
  }
  HeightScaleChoice& choice = r->options.height_scale;
  if (value == "auto" || value == "true") {
    // Both words store a factor of 1, so a number other than 1 is held only together with kFactor.
    choice = {value == "auto" ? HeightScaleChoice::kAuto : HeightScaleChoice::kTrue, 1};
    return {};
  }
  const std::optional<Extended> typed = ParseReal(value);
  if (!typed || !(*typed > 0)) {
    return "--height-scale: give auto, true or a factor above 0, for example 10";
  }
  // A factor is held as every number of the run is; 1e300 has no such form
  // and 1e-300 would be 0.
  const std::optional<Real6> stored = Real6::FromExtended(*typed);
  // The sign is tested again on the stored value, because a tiny factor can be above 0 as typed
  // and become 0 in Real6.
  if (!stored || !(stored->value() > 0)) {
    return "--height-scale: the factor must lie between 3e-39 and 1.7e38";
  }
  choice = {HeightScaleChoice::kFactor, stored->value()};
  return {};
}

// The words of the formats whose rows have `what`: "union, mesh2 or heightfield".
std::string FormatWords(bool FormatRow::*what) {
  // The words are collected first because the last separator differs, and which row is the last
  // match is known only after the whole table has been read.
  std::string text;
  std::vector<std::string_view> words;
  for (const FormatRow& row : FormatRows()) {
    if (row.*what) words.push_back(row.word);
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
    text += words[i];
  }
  return text;
}

// After the format's row.
std::string ApplyRefine(std::string_view value, BatchRequest* r) {
  const auto levels = ParseInteger(value);
  // The range is checked before the format, so a value such as 99 is told as a bad number even
  // with a format that takes no refinement.
  if (!levels || *levels < 0 || *levels > kMostRefineLevels) {
    return "--refine: give a whole number of levels from 0 to " + std::to_string(kMostRefineLevels);
  }
  const FormatRow& format = FormatOf(r->options.format);
  // Level 0 asks for the plain grid and is therefore accepted with every format; only a level
  // above 0 needs one that can be refined.
  if (*levels > 0 && !format.takes_refine) {
    return "--refine: --format " + std::string(format.word) + " holds the plain grid alone; give " +
           FormatWords(&FormatRow::takes_refine);
  }
  r->options.refine_levels = *levels;
  return {};
}

// The fraction is stored whether or not --refine was given. 1 itself is allowed and stands for the
// whole height range; 0 is refused.
std::string ApplyTolerance(std::string_view value, BatchRequest* r) {
  const std::optional<Extended> typed = ParseReal(value);
  if (!typed || !(*typed > 0) || *typed > 1) {
    return "--tolerance: give a fraction of the height range above 0 and at most 1, for "
           "example 0.001";
  }
  r->options.tolerance = *typed;
  return {};
}

// --pretty stands for four options.
std::string ApplyPretty(std::string_view, BatchRequest* r) {
  // These are plain assignments, so the row must be applied before the options it stands for, or
  // it would overwrite them. With "--pretty --format stl" the format becomes stl and the scene
  // stays kFit; that is not refused, because ApplyScene runs only when --scene was typed.
  r->options.normals = NormalLength::kUnit;
  r->options.auto_decimals = true;
  r->options.format = MeshFormat::kMesh2;
  r->options.scene = SceneKind::kFit;
  return {};
}

std::string ApplyRender(std::string_view value, BatchRequest* r) {
  const FormatRow& format = FormatOf(r->options.format);
  if (!format.pov_scene) {
    return "--render: --format " + std::string(format.word) +
           " writes no POV-Ray scene to render; give " + FormatWords(&FormatRow::pov_scene);
  }
  // The result is assigned before it is tested, so a size that cannot be read leaves the request
  // with no picture to render.
  r->render = ParseRenderSize(value);
  if (r->render) return {};
  return "--render: give the picture size as WIDTHxHEIGHT, for example 640x480 (1 to 16384 "
         "each)";
}

// The count asked for; WorkerThreads holds it to the cores once all is read.
// The folder must be there: it is where the files, their staging and the
// lock go; a name is never made into a folder.
std::string ApplyOutputDir(std::string_view value, BatchRequest* r) {
  const std::string folder(value);
  struct stat st {};
  // stat follows symbolic links, so a link to a folder is accepted. It also fails for a path that
  // cannot be reached, and that gets the same message as a missing folder.
  if (folder.empty() || ::stat(folder.c_str(), &st) != 0) {
    return "--output-dir: there is no folder \"" + ShownArgument(value) + "\"";
  }
  if (!S_ISDIR(st.st_mode)) {
    return "--output-dir: \"" + ShownArgument(value) + "\" is not a folder";
  }
  r->options.output_dir = folder;
  return {};
}

std::string ApplyThreads(std::string_view value, BatchRequest* r) {
  const auto t = ParseInteger(value);
  // 0 is refused because WorkerThreads takes 0 to mean that no count was asked for. The bounds
  // also make the cast to unsigned exact.
  if (!t || *t < 1 || *t > 1024) return "--threads: give a whole number from 1 to 1024";
  r->options.threads = static_cast<unsigned>(*t);
  return {};
}

std::string ApplyQuiet(std::string_view, BatchRequest* r) {
  r->quiet = true;
  return {};
}

std::string ApplyNoSpaceCheck(std::string_view, BatchRequest* r) {
  r->options.space_check = false;
  return {};
}

// Help and version, applied after it, win over it.
std::string ApplyExplain(std::string_view, BatchRequest* r) {
  // Only the starting action is replaced. Together with the tests in ApplyVersion and the plain
  // assignment in ApplyHelp, this ranks help above version above explain, in whatever order the
  // three are applied.
  if (r->action == BatchRequest::kRun) r->action = BatchRequest::kExplain;
  return {};
}

std::string ApplyHelp(std::string_view, BatchRequest* r) {
  r->action = BatchRequest::kHelp;
  return {};
}

std::string ApplyVersion(std::string_view, BatchRequest* r) {
  // Help is kept when both are given, so "--version --help" shows the help.
  if (r->action != BatchRequest::kHelp) r->action = BatchRequest::kVersion;
  return {};
}

}  // namespace

// The order of the rows carries meaning. --format stands above the options that ask what the
// format can do, --scene above --height-scale, and --holes and --clip above --solid; a row moved
// above one it depends on would check settings not yet made. The help text and the manual page
// list the rows in this same order. The last two values of a row are applied_first, set for
// --pretty alone, and form; a row that leaves them out is applied in the second pass and is
// refused by the form.
std::span<const BatchOption> BatchOptions() {
  // Static like the table, so that these composed texts last as long as the rows built from them.
  static const std::string kFormatHelp = FormatHelp();
  static const std::string kDecimalsHelp =
      "decimal places of every number in both files: 1 to " + std::to_string(kMaxDecimals) +
      ", or auto for the fewest that draw the grid faithfully (default 2)";
  // The eight fields first, under their names in the field table.
  static const BatchOption kOptions[] = {
      {RuleOf(Field::kFormula).option, "TEXT", "the formula f(x,z), for example \"2*sin(x)+z^2\"",
       true, ApplyField<Field::kFormula>},
      {RuleOf(Field::kX1).option, "A", "one end of the x range", true, ApplyField<Field::kX1>},
      {RuleOf(Field::kZ1).option, "B", "one end of the z range", true, ApplyField<Field::kZ1>},
      {RuleOf(Field::kX2).option, "C", "the other end of the x range", true,
       ApplyField<Field::kX2>},
      {RuleOf(Field::kZ2).option, "D", "the other end of the z range", true,
       ApplyField<Field::kZ2>},
      {RuleOf(Field::kXsteps).option, "N", "grid cells along x (at least 1; decimal or $hex)", true,
       ApplyField<Field::kXsteps>},
      {RuleOf(Field::kZsteps).option, "M", "grid cells along z (at least 1; decimal or $hex)", true,
       ApplyField<Field::kZsteps>},
      {RuleOf(Field::kName).option, "NAME",
       "scene name: the files NAME.pov and NAME.inc, or NAME with the extension of "
       "--format (cut before the first \".\" and to 8 characters)",
       true, ApplyField<Field::kName>},
      {"decimals", "D", kDecimalsHelp, false, ApplyDecimals, false, true},
      {"normals", "MODE",
       "computed (the default: as sampled) or unit (each normal scaled to "
       "length 1, same direction)",
       false, ApplyNormals, false, true},
      {"format", "FORMAT", kFormatHelp, false, ApplyFormat, false, true},
      {"scene", "SCENE",
       "fixed (the default: the camera and light of the form) or fit (camera, "
       "lights and colours fitted to the surface)",
       false, ApplyScene, false, true},
      {"height-scale", "SCALE",
       "with --scene fit: auto (the default: heights stretched to 1/4 of the larger side when "
       "below 1/8 of it, squeezed to 1 side when above 2, else true to scale), true, or a "
       "factor; the summary and NAME.pov give the factor",
       false, ApplyHeightScale, false, true},
      {"holes", "",
       "draw the surface where it has a value instead of stopping: a cell that touches a "
       "point without value is cut along the edge of the defined part",
       false, ApplyHoles, false, true},
      {"clip", "LOW,HIGH",
       "draw only the heights from LOW to HIGH, the surface cut flat where it crosses them "
       "(implies --holes)",
       false, ApplyClip, false, true},
      {"solid", "BASE",
       "with --format obj, ply, stl or gltf: the surface closed into a solid down to the "
       "plane y = BASE (walls along the grid's edges and a bottom, facing out), for 3-D "
       "printing; BASE must lie below the lowest height",
       false, ApplySolid, false, true},
      {"tolerance", "F",
       "with --refine: how far a cell's edge midpoints and centre may depart from the mean of "
       "its corners before it is split, as a fraction of the height range (default 0.001)",
       false, ApplyTolerance, false, true},
      {"refine", "LEVELS",
       "split the grid's cells into four where the surface bends, up to LEVELS times (0 to 8; "
       "0, the default, writes the plain grid); neighbouring cells differ by one level at most "
       "and share every edge; every format but heightfield",
       false, ApplyRefine, false, true},
      {"pretty", "",
       "the same as --normals unit --decimals auto --format mesh2 --scene fit "
       "(options given besides it win)",
       false, ApplyPretty, true, true},
      {"render", "SIZE",
       "after writing the files, render NAME.png with POV-Ray at SIZE pixels, "
       "given as WIDTHxHEIGHT (for example 640x480), antialiased",
       false, ApplyRender},
      {"output-dir", "DIR",
       "write the files into the folder DIR, which must exist, instead of the current one", false,
       ApplyOutputDir, false, true},
      {"threads", "N",
       "worker threads (default: all cores, the writer on one and the workers on the "
       "others; at most the cores are used); the files do not depend on it",
       false, ApplyThreads},
      {"quiet", "", "no progress bar and no summary line", false, ApplyQuiet},
      {"no-space-check", "", "do not refuse a job that the file system cannot hold", false,
       ApplyNoSpaceCheck},
      {"explain", "",
       "show how the formula reads, grouped as the tool groups it, and the grid's cells when "
       "its six fields are given; write no file (only --formula is required)",
       false, ApplyExplain},
      {"help", "", "show this help and exit", false, ApplyHelp},
      {"version", "", "show the version and exit", false, ApplyVersion},
  };
  ;
  // Every call returns the same array, so a pointer to a row stays valid, and ReadValues can turn
  // it into a row number by subtracting the start of the table.
  return kOptions;
}

}  // namespace hillcast
