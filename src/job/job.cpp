#include "job/job.h"

#include <sys/statvfs.h>

#include <cmath>
#include <cstdio>
#include <utility>

#include "formula/compiled_formula.h"
#include "output/mesh_file.h"
#include "output/output_channel.h"
#include "output/real_text.h"
#include "output/scene_file.h"
#include "sampler/grid_plan.h"
#include "sampler/grid_sweep.h"

namespace hillcast {

int FormulaFailure::exit_code() const noexcept {
  switch (failure_) {
    case EvalFailure::kDivisionByZero:
    case EvalFailure::kNegativeExponentOfZero:
      return 200;  // division by zero
    case EvalFailure::kResultTooLarge:
      return 205;  // floating-point overflow
    default:
      return 207;  // invalid floating-point operation
  }
}

void OrderRanges(RunParameters& p) {
  if (p.x2 < p.x1) std::swap(p.x1, p.x2);
  if (p.z2 < p.z1) std::swap(p.z1, p.z2);
}

DerivedQuantities DeriveQuantities(const RunParameters& p) {
  DerivedQuantities d;
  d.XRange = Real6::Store(p.x2 - p.x1).value();
  d.ZRange = Real6::Store(p.z2 - p.z1).value();
  d.XStep = Real6::Store(d.XRange / static_cast<Extended>(p.Xsteps)).value();
  d.ZStep = Real6::Store(d.ZRange / static_cast<Extended>(p.Zsteps)).value();
  d.XHalfStep = Real6::Store(d.XStep / 2.0L).value();
  d.ZHalfStep = Real6::Store(d.ZStep / 2.0L).value();
  return d;
}

namespace {

constexpr std::size_t kJobBufferBlocks = 8192;  // 1 MiB

// Bounds the walk along an axis generously: rounding may add or drop a cell,
// never double the count.
long MaxCells(int steps) { return 2L * steps + 16; }

struct Plan {
  DerivedQuantities d;
  GridAxis xs, zs;
};

std::optional<std::string> MakePlan(const RunParameters& ordered, Plan* plan) {
  if (ordered.Xsteps < 1) return "Xsteps must be at least 1";
  if (ordered.Zsteps < 1) return "Zsteps must be at least 1";
  try {
    plan->d = DeriveQuantities(ordered);
  } catch (const Real6Overflow&) {
    return "the ranges are too wide: their width must stay below 1.7E38";
  }
  const DerivedQuantities& d = plan->d;
  if (auto m = PlanAxis(ordered.x1, ordered.x2, d.XStep, d.XHalfStep, MaxCells(ordered.Xsteps),
                        &plan->xs)) {
    return "along x, " + *m;
  }
  if (auto m = PlanAxis(ordered.z1, ordered.z2, d.ZStep, d.ZHalfStep, MaxCells(ordered.Zsteps),
                        &plan->zs)) {
    return "along z, " + *m;
  }
  return std::nullopt;
}

// The fewest bytes the include file can take: every number at its shortest.
std::uint64_t MinimumMeshBytes(std::uint64_t cells, int decimals) {
  const std::uint64_t number = 2 + static_cast<std::uint64_t>(decimals);  // "0.00"
  const std::uint64_t triple = 1 + 3 * number + 2 * 2 + 1;                 // "<n, n, n>"
  const std::uint64_t point = 2 * triple + 2;                              // "<...>, <...>"
  const std::uint64_t record =
      kRecordHead.size() + 3 * point + 2 * kCornerJoin.size() + kRecordTail.size();
  return 200 + cells * 4 * record;
}

std::string Size(double bytes) {
  const char* units[] = {"bytes", "KB", "MB", "GB", "TB"};
  int u = 0;
  while (bytes >= 1000 && u < 4) bytes /= 1000, ++u;
  char text[64];
  std::snprintf(text, sizeof text, u == 0 ? "%.0f %s" : "%.1f %s", bytes, units[u]);
  return text;
}

std::optional<std::string> CheckSpace(std::uint64_t cells, int decimals) {
  struct statvfs fs {};
  if (statvfs(".", &fs) != 0) return std::nullopt;  // unknown: let the writes tell
  const std::uint64_t free_bytes = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
  const std::uint64_t needed = MinimumMeshBytes(cells, decimals);
  if (needed <= free_bytes) return std::nullopt;
  return "the files would take at least " + Size(static_cast<double>(needed)) + ", but only " +
         Size(static_cast<double>(free_bytes)) + " are free here";
}

// The stored value written for the failure message.
std::string PointText(Extended v) {
  char text[kRealTextCapacity];
  std::string s(text, FormatReal(v, 2, text));
  Extended shown = std::strtold(s.c_str(), nullptr);
  if (shown == v) return s;
  std::snprintf(text, sizeof text, "%.10Lg", v);
  return text;
}

[[noreturn]] void Fail(const RunParameters& p, const SampleFailure& f) {
  throw FormulaFailure(f.what, f.x, f.z,
                       "f(x,z) = " + p.Formula + " has no value at x = " + PointText(f.x) +
                           ", z = " + PointText(f.z) + ": " +
                           std::string(DescribeFailure(f.what)));
}

}  // namespace

std::optional<std::string> CheckJob(const RunParameters& params, const JobOptions& options) {
  RunParameters ordered = params;
  OrderRanges(ordered);
  Plan plan;
  if (auto m = MakePlan(ordered, &plan)) return m;
  if (!options.space_check) return std::nullopt;
  const auto cells = static_cast<std::uint64_t>(plan.xs.cells()) * plan.zs.cells();
  return CheckSpace(cells, options.decimals);
}

namespace {

// NAME.pov, whole; its look-at height is the formula's first evaluation.
void WriteSceneFile(OutputChannel& out, const RunParameters& p, const Plan& plan,
                    const CompiledFormula& formula, const JobOptions& options) {
  out.OpenOutput(p.SceneName + ".pov");
  out.CheckOutput();
  const SceneInputs scene{p.Formula,     p.SceneName,   p.x1,         p.z1,
                          p.x2,          p.z2,          plan.d.XRange, plan.d.ZRange,
                          plan.d.ZStep,  options.decimals};
  SampleFailure centre_failure;
  const bool done = WriteSceneLines(out, scene, [&](Extended x, Extended z, Extended* y) {
    centre_failure = SampleHeight(formula, x, z, y);
    return !centre_failure;
  });
  if (!done) {
    out.FlushAndClose();
    // The centre lies between the bounds, so only the formula can fail there.
    if (!centre_failure) centre_failure = {EvalFailure::kResultTooLarge, p.x1, p.z1};
    Fail(p, centre_failure);
  }
  out.CloseOutput();
  out.CheckOutput();
}

// NAME.inc: header, the sweep's records, closing line. Returns the cells.
std::uint64_t WriteMeshFile(OutputChannel& out, const RunParameters& p, const Plan& plan,
                            const CompiledFormula& formula, const JobOptions& options,
                            ProgressSink& progress) {
  out.OpenOutput(p.SceneName + ".inc");
  out.CheckOutput();
  WriteMeshHeader(out, p.Formula, p.SceneName);
  SweepSetup setup;
  setup.formula = &formula;
  setup.x1 = p.x1;
  setup.z1 = p.z1;
  setup.XRange = plan.d.XRange;
  setup.ZRange = plan.d.ZRange;
  setup.XStep = plan.d.XStep;
  setup.ZStep = plan.d.ZStep;
  setup.Zsteps = p.Zsteps;
  setup.decimals = options.decimals;
  setup.threads = options.threads;
  setup.xs = &plan.xs;
  setup.zs = &plan.zs;
  const SweepOutcome swept = SweepGrid(setup, out, progress);
  if (swept.failure) {
    out.FlushAndClose();
    Fail(p, swept.failure);
  }
  WriteMeshClosing(out);
  progress.ShowDone();
  return swept.cells;
}

}  // namespace

JobSummary RunJob(const RunParameters& params, const JobOptions& options, ProgressSink& progress) {
  RunParameters p = params;
  OrderRanges(p);
  Plan plan;
  if (auto m = MakePlan(p, &plan)) throw std::invalid_argument(*m);
  const CompiledFormula formula = CompileFormula(p.Formula);

  JobSummary summary;
  summary.scene_file = p.SceneName + ".pov";
  summary.mesh_file = p.SceneName + ".inc";
  // Large blocks, handed over while the next fills: the sweep waits for the
  // disk, not for the system calls.
  OutputChannel out(kJobBufferBlocks);
  WriteSceneFile(out, p, plan, formula, options);
  summary.bytes = out.bytes_written();
  out.WriteInBackground();
  summary.cells = WriteMeshFile(out, p, plan, formula, options, progress);
  summary.bytes += out.bytes_written();
  out.CloseOutput();
  out.CheckOutput();
  return summary;
}

}  // namespace hillcast
