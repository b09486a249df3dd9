#include "job/job.h"

#include <sys/statvfs.h>

#include <cstring>
#include <utility>

#include "common/break_signals.h"
#include "formula/compile_formula.h"
#include "job/failure_message.h"
#include "job/output_formats.h"
#include "job/run_end.h"
#include "output/files/output_channel.h"
#include "output/files/staged_files.h"
#include "output/numbers/auto_decimals.h"
#include "output/numbers/real_text.h"
#include "output/povray/mesh2_file.h"
#include "sampler/grid_sweep.h"
#include "sampler/height_probe.h"
#include "sampler/refine_grid.h"
#include "sampler/sample_height.h"

namespace hillcast {

int FormulaFailure::exit_code() const noexcept { return FailureStatus(failure_); }

namespace {

constexpr std::size_t kJobBufferBlocks = 8192;  // 1 MiB

MeshGrid GridOf(const GridPlan& plan) { return {plan.xs.cells(), plan.zs.cells()}; }

// "1.5 MB": one decimal from KB on, the text of the files' numbers (a
// printf would follow the process locale).
std::string Size(double bytes) {
  const char* units[] = {"bytes", "KB", "MB", "GB", "TB"};
  int u = 0;
  while (bytes >= 1000 && u < 4) bytes /= 1000, ++u;
  char text[kRealTextCapacity];
  std::string size(text, FormatReal(static_cast<Extended>(bytes), u == 0 ? 0 : 1, text));
  return size + " " + units[u];
}

std::optional<std::string> CheckSpace(const std::string& folder, std::uint64_t needed) {
  struct statvfs fs {};
  if (statvfs(folder.c_str(), &fs) != 0) return std::nullopt;  // unknown: let the writes tell
  const std::uint64_t free_bytes = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
  if (needed <= free_bytes) return std::nullopt;
  return "the files would take at least " + Size(static_cast<double>(needed)) + ", but only " +
         Size(static_cast<double>(free_bytes)) + " are free here";
}

JobRefusal WholeSet(std::string message) { return JobRefusal{std::nullopt, false, 0, message}; }

}  // namespace

std::string Job::mesh_file() const {
  return OutputFileName(params_.SceneName, FormatOf(options_.format).extension);
}

std::string Job::companion_file() const {
  const std::string_view companion = FormatOf(options_.format).companion;
  return companion.empty() ? std::string() : OutputFileName(params_.SceneName, companion);
}

std::vector<std::string> Job::output_files() const {
  std::vector<std::string> files;
  if (FormatOf(options_.format).pov_scene) files.push_back(shown(scene_file()));
  files.push_back(shown(mesh_file()));
  if (!companion_file().empty()) files.push_back(shown(companion_file()));
  return files;
}

PreparedJob PlanJob(const RunParameters& params, const JobOptions& options) {
  Job job;
  job.params_ = params;
  job.options_ = options;
  if (auto m = PlanGrid(params.x1, params.z1, params.x2, params.z2, params.Xsteps, params.Zsteps,
                        &job.grid_)) {
    return WholeSet(*m);
  }
  // --decimals auto probes the heights before the free-space check, which
  // counts the decimals, so it needs the formula first.
  if (options.auto_decimals) {
    job.formula_ = CompileFormula(params.Formula);
    // A refined grid is drawn as faithfully as its finest cells.
    const Extended finest = static_cast<Extended>(1 << options.refine_levels);
    job.options_.decimals = AutoDecimals(
        job.grid_.frame.XStep / finest, job.grid_.frame.ZStep / finest, options.normals,
        ProbeHeightRange(job.formula_, job.grid_, options.clip), options.holes);
  }
  const FormatRow& format = FormatOf(job.options_.format);
  if (format.fits && !format.fits(GridOf(job.grid_))) {
    return WholeSet("a " + job.mesh_file().substr(job.mesh_file().find('.')) +
                    " file holds at most 4 GiB, and this grid's would take more; give fewer "
                    "cells");
  }
  if (options.space_check) {
    std::uint64_t needed = format.minimum_bytes(GridOf(job.grid_), job.options_.decimals) +
                           (format.pov_scene ? kSceneMinimumBytes : 0);
    // With holes or refined a mesh2's vertices wait in a spill file too
    // (its count comes at the end), beside the finished file until they are
    // copied in; a refined grid has every point of the plain grid.
    if ((options.holes || options.refine_levels > 0) && options.format == MeshFormat::kMesh2) {
      needed += MinimumMesh2VertexBytes(static_cast<std::uint64_t>(job.grid_.xs.cells()),
                                        static_cast<std::uint64_t>(job.grid_.zs.cells()),
                                        job.options_.decimals);
    }
    if (auto m = CheckSpace(job.folder(), needed)) {
      return WholeSet(*m);
    }
  }
  if (!options.auto_decimals) job.formula_ = CompileFormula(params.Formula);
  return job;
}

PreparedJob PrepareJob(const FieldTexts& texts, const JobOptions& options) {
  RunParameters params;
  if (auto refusal = ReadFields(texts, &params, FormatOf(options.format).name_use())) {
    return *refusal;
  }
  return PlanJob(params, options);
}

namespace {

// An evaluation cut short by a break signal is a stop, not a failure.
[[noreturn]] void Fail(const Job& job, const SampleFailure& f) {
  if (f.what == EvalFailure::kStopped) throw RunStopped(PendingBreakSignal());
  throw FormulaFailure(f.what, f.x, f.z, FailureMessage(job.params().Formula, f));
}

// The staged files, in the order of the commit: the surface's file first,
// then the scene file that names it, when the format has one.
constexpr int kMeshMember = 0;
constexpr int kSceneMember = 1;

// The decimals of the points in the surface file; -1 for the formats that
// write them in full.
int WrittenDecimals(const JobOptions& o) {
  return FormatOf(o.format).decimal_points ? o.decimals : -1;
}

// NAME.pov, whole. Returns the bytes written.
std::uint64_t WriteSceneFile(OutputChannel& out, StagedFiles& files, const Job& job,
                             SceneWriter& scene, const HeightRange& heights,
                             const SurfaceOutline* outline) {
  out.OpenOutput(files, kSceneMember, job.options().output_dir);
  out.CheckOutput();
  const std::string mesh_file = job.mesh_file();
  const SceneFacts facts{job.params().Formula,
                         job.params().SceneName,
                         mesh_file,
                         job.grid().frame,
                         job.options().decimals,
                         outline,
                         job.options().height_scale,
                         job.options().format == MeshFormat::kMesh2,
                         WrittenDecimals(job.options())};
  SampleFailure failure;
  const bool done = scene.Write(out, facts, heights, [&](Extended x, Extended z, Extended* y) {
    failure = SampleHeight(job.formula(), x, z, y);
    // With holes a point without value does not stop the run: the scene
    // takes height 0 there.
    if (failure && job.options().holes) failure = {}, *y = 0;
    return !failure;
  });
  if (!done) {
    out.Abandon();
    // The points a scene needs lie between the bounds, so only the formula
    // can fail there.
    if (!failure)
      failure = {EvalFailure::kResultTooLarge, job.grid().frame.x1, job.grid().frame.z1};
    Fail(job, failure);
  }
  const std::uint64_t bytes = out.bytes_written();
  out.CloseOutput();
  out.CheckOutput();
  return bytes;
}

// NAME.inc: header, the sweep's cells, closing. Returns what the sweep found;
// the include file is left open.
RefineOutcome WriteMeshFile(OutputChannel& out, StagedFiles& files, const Job& job,
                            MeshWriter& mesh, ProgressSink& progress, SurfaceOutline* outline) {
  out.OpenOutput(files, kMeshMember, job.options().output_dir);
  out.CheckOutput();
  mesh.WriteHeader(out, GridOf(job.grid()));
  const SweepSetup setup{job.formula(),
                         job.grid(),
                         mesh,
                         job.options().threads,
                         job.options().holes,
                         outline,
                         job.options().clip,
                         WrittenDecimals(job.options())};
  RefineOutcome refined;
  if (job.refined()) {
    refined =
        RefineGrid(setup, {job.options().refine_levels, job.options().tolerance}, out, progress);
  } else {
    refined.swept = SweepGrid(setup, out, progress);
  }
  const SweepOutcome& swept = refined.swept;
  if (swept.failure) {
    out.Abandon();
    Fail(job, swept.failure);
  }
  // Every cell clipped away: nothing to draw (a mesh2 without faces is no
  // object to POV-Ray).
  if (swept.cells == 0 && swept.left_out > 0) {
    out.Abandon();
    throw ClipRefusal("every height of the grid lies outside the range");
  }
  // A base at or above a sampled height would cut the surface: no solid.
  // Nor one that the file writes at the lowest height (its decimals, or a
  // float): the walls there would have no height.
  if (const auto& base = job.options().solid_base;
      base && (swept.heights.empty || *base >= swept.heights.lowest ||
               mesh.StoredHeight(*base) >= mesh.StoredHeight(swept.heights.lowest))) {
    out.Abandon();
    if (swept.heights.empty) throw SolidRefusal("a grid without cells makes no solid");
    char text[kRealTextCapacity];
    const int decimals = job.options().decimals;
    const std::string lowest(text, FormatReal(swept.heights.lowest, decimals, text));
    if (*base < swept.heights.lowest) {
      throw SolidRefusal("the base must lie below the lowest height of the surface, " + lowest +
                         ", also as the file writes them: it writes both as one number; give a "
                         "lower base");
    }
    throw SolidRefusal("the base must lie below the lowest height of the surface, " + lowest);
  }
  mesh.WriteClosing(out);
  return refined;
}

// Both files whole: they replace the earlier pair. A failure is reported
// like a failed close, at the file's length.
void CommitFiles(StagedFiles& files, const Job& job) {
  const StagingFailure f = files.Commit();
  if (!f) return;
  if (f.stopped) throw RunStopped(PendingBreakSignal());
  throw RunTimeError(RunTimeErrorFromErrno(f.error), static_cast<std::uint32_t>(f.location),
                     std::string(f.action) + " " + job.shown(files.name(f.member)) + ": " +
                         std::strerror(f.error));
}

}  // namespace

JobSummary RunJob(const Job& job, ProgressSink& progress) {
  const std::unique_ptr<SceneWriter> scene = MakeSceneWriter(job);
  const std::unique_ptr<MeshWriter> mesh = MakeMeshWriter(job);
  JobSummary summary;
  const FormatRow& format = FormatOf(job.options().format);
  summary.files = job.output_files();
  // Large blocks, handed over while the next fills: the sweep waits for the
  // disk, not for the system calls.
  // Written under temporary names: a stop leaves the earlier files as they
  // were. The surface's file comes first, then the scene that names it.
  std::vector<std::string> names{job.mesh_file()};
  if (format.pov_scene) names.push_back(job.scene_file());
  const int companion = static_cast<int>(names.size());
  if (!job.companion_file().empty()) names.push_back(job.companion_file());
  StagedFiles files(job.folder(), std::move(names));
  OutputChannel out(kJobBufferBlocks);
  if (format.pov_scene && !scene->NeedsHeights()) {
    summary.bytes += WriteSceneFile(out, files, job, *scene, HeightRange{}, nullptr);
  }
  out.WriteInBackground();
  // A scene framed on the surface needs its outline, gathered by the sweep.
  std::optional<SurfaceOutline> outline;
  if (format.pov_scene && scene->NeedsHeights()) outline.emplace(job.grid().frame);
  const RefineOutcome refined =
      WriteMeshFile(out, files, job, *mesh, progress, outline ? &*outline : nullptr);
  const SweepOutcome& swept = refined.swept;
  summary.cells = swept.cells;
  if (job.refined()) {
    summary.faces = refined.triangles + mesh->ClosingFaces();
    summary.vertices = mesh->FanVertices(refined.triangles);
  } else {
    const std::uint64_t whole = swept.cells - swept.cut;
    summary.faces = format.faces_per_cell * whole + swept.cut_triangles + mesh->ClosingFaces();
    summary.vertices = mesh->VerticesWritten(whole) + mesh->CutVertices(swept.cut_triangles);
  }
  summary.cells_left_out = swept.left_out;
  summary.cells_cut = swept.cut;
  summary.bytes += out.bytes_written();
  out.CloseOutput();
  out.CheckOutput();
  if (!job.companion_file().empty()) {
    out.OpenOutput(files, companion, job.options().output_dir);
    out.CheckOutput();
    mesh->WriteCompanion(out);
    summary.bytes += out.bytes_written();
    out.CloseOutput();
    out.CheckOutput();
  }
  summary.note = mesh->SummaryNote();
  if (format.pov_scene && scene->NeedsHeights()) {
    summary.bytes += WriteSceneFile(out, files, job, *scene, swept.heights, &*outline);
    summary.scene_note = scene->SummaryNote();
    summary.scene_warning = scene->Warning();
  }
  CommitFiles(files, job);
  progress.ShowDone();  // "100" only once every file is in place
  return summary;
}

}  // namespace hillcast
