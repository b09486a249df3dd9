// The whole job after the form: the eight field texts read and checked once
// into a Job (PrepareJob), then the scene file, the include file and the
// sweep (RunJob). The two front ends call only these two.
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "formula/compiled_formula.h"
#include "formula/evaluation.h"
#include "job/fields.h"
#include "job/run_parameters.h"
#include "output/numbers/point_text.h"
#include "output/output_names.h"
#include "output/povray/scene_writer.h"
#include "sampler/cut_cell.h"
#include "sampler/grid_plan.h"
#include "sampler/progress_sink.h"

namespace hillcast {

enum class MeshFormat { kUnion, kMesh2, kObj, kPly, kStl, kGltf, kHeightField };
enum class SceneKind { kFixed, kFit };

struct JobOptions {
  int decimals = 2;            // places of every real in both files
  unsigned threads = 0;        // worker threads; 0: the default (SweepWorkers)
  bool space_check = true;     // refuse a job the file system cannot hold
  bool auto_decimals = false;  // decimals follow from the grid (AutoDecimals)
  NormalLength normals = NormalLength::kAsComputed;
  MeshFormat format = MeshFormat::kUnion;
  SceneKind scene = SceneKind::kFixed;
  // Cut the cells that touch a point without value along the edge of the
  // defined region (leaving out those with no defined part).
  bool holes = false;
  // Heights outside the range count as points without value (--clip; with holes).
  std::optional<HeightClip> clip = std::nullopt;
  HeightScaleChoice height_scale = {};  // of the fitted scene
  // The plane an exchange format's solid closes down to (--solid BASE).
  std::optional<Extended> solid_base = std::nullopt;
  // The folder the files go into, as the user gave it; "": the current one.
  std::string output_dir = {};
  // --refine LEVELS (0: the plain grid) and --tolerance, a fraction of the
  // height range (sampler/refine_grid.h has the test).
  int refine_levels = 0;
  Extended tolerance = 0.001L;
};

// A job that can run: fields read, grid planned, formula compiled. Made only
// by PrepareJob and PlanJob; everything is computed once, here.
class Job {
 public:
  const RunParameters& params() const noexcept { return params_; }  // as typed
  const JobOptions& options() const noexcept { return options_; }
  const GridPlan& grid() const noexcept { return grid_; }  // ranges in order
  const CompiledFormula& formula() const noexcept { return formula_; }
  // NAME.pov, when a scene goes with the format.
  std::string scene_file() const { return OutputFileName(params_.SceneName, kSceneExtension); }
  // Whether the grid is written refined: refine levels asked and a cell to refine.
  bool refined() const noexcept { return options_.refine_levels > 0 && grid_.cells() > 0; }
  // The surface's file, NAME and the format's extension.
  std::string mesh_file() const;
  // The format's second file (the height field's picture), or "".
  std::string companion_file() const;
  // Every file the run writes, as the summary names them (in the output
  // folder as given): NAME.pov first when the format has a scene.
  std::vector<std::string> output_files() const;
  // The folder the files, their staging and the lock are in.
  std::string folder() const { return options_.output_dir.empty() ? "." : options_.output_dir; }
  // A file of the run as messages name it.
  std::string shown(const std::string& file) const { return OutputPath(options_.output_dir, file); }

 private:
  friend std::variant<JobRefusal, Job> PlanJob(const RunParameters&, const JobOptions&);
  Job() = default;

  RunParameters params_;
  JobOptions options_;
  GridPlan grid_;
  CompiledFormula formula_;
};

using PreparedJob = std::variant<JobRefusal, Job>;

// Reads the field texts (ReadFields) and plans the job (PlanJob): the first
// field the run cannot use, or the set as a whole, is refused.
PreparedJob PrepareJob(const FieldTexts& texts, const JobOptions& options);

// Plans a job from fields already read. Refuses the set as a whole: step
// counts below 1, derived quantities without a Real6 form, a sweep that
// cannot end, an output larger than the free space.
PreparedJob PlanJob(const RunParameters& params, const JobOptions& options);

struct JobSummary {
  std::vector<std::string> files;    // the files written, as the summary names them
  std::uint64_t cells = 0;           // cells written
  std::uint64_t faces = 0;           // the triangles written, as the format has them
  std::uint64_t vertices = 0;        // the vertices written, as the format has them
  std::string note;                  // what the format adds to the summary
  std::uint64_t bytes = 0;           // both files together
  std::uint64_t cells_left_out = 0;  // with holes
  std::string scene_note;            // the scene's word for the summary ("heights x 250")
  std::uint64_t cells_cut = 0;       // with holes: cells cut along the rim
  std::string scene_warning;         // what POV-Ray will not draw of the scene, or ""
};

// Stops the run where the formula has no value at a point.
class FormulaFailure : public std::runtime_error {
 public:
  FormulaFailure(EvalFailure failure, Extended x, Extended z, std::string message)
      : std::runtime_error(message), failure_(failure), x_(x), z_(z) {}
  EvalFailure failure() const noexcept { return failure_; }
  Extended x() const noexcept { return x_; }
  Extended z() const noexcept { return z_; }
  // The documented exit status for this failure (FailureStatus).
  int exit_code() const noexcept;

 private:
  EvalFailure failure_;
  Extended x_, z_;
};

// A solid whose base does not lie below the surface (found by the sweep).
class SolidRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A clip range that leaves no part of the surface (found by the sweep).
class ClipRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs the job in its output folder. Throws RunTimeError on an output
// failure, FormulaFailure where the formula has no value, SolidRefusal,
// ClipRefusal, and lets through
// whatever the progress sink throws (a break).
JobSummary RunJob(const Job& job, ProgressSink& progress);

}  // namespace hillcast
