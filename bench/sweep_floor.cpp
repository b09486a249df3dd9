// The floor no surface writer can beat: the grid sweep of a job with a
// writer that does nothing. The workers sample every point, estimate its
// normal and make the binary formats' 24-byte point text, as for PLY, STL
// and glTF; the writer takes each row as it comes and writes nothing. So
// the time is the sampling and the hand-over alone, the part of a run that
// no choice of file layout removes.
//
//     sweep_floor FORMULA X1 Z1 X2 Z2 STEPS THREADS REPS
//
// THREADS 0 is the tool's default (every core). Prints one line: the median
// wall time in seconds of REPS sweeps, each timed from the job's planning
// (the formula compiled, the grid planned) to the sweep's end, as a run of
// hillcast-batch spends it before its first byte and after its last.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "job/job.h"
#include "output/exchange/exchange_mesh.h"
#include "output/files/output_channel.h"
#include "sampler/grid_sweep.h"
#include "sampler/progress_sink.h"

namespace {

using namespace hillcast;

// The writer that writes nothing: its cells are "put together" on the
// workers as no bytes at all, so the writer never touches a cell.
class NothingWritten final : public MeshWriter {
 public:
  void WriteHeader(OutputChannel&, const MeshGrid&) override {}
  void AppendPointText(const Vector3& vertex, const Vector3& normal, PointRole, PointPlace,
                       std::string* text) const override {
    AppendBinaryPoint(vertex, normal, text);
  }
  void WriteCell(OutputChannel&, const CellPoints&) override {}
  std::size_t CellTextCapacity() const override { return 1; }
  std::size_t PutCellText(const CellPoints&, char*) const override { return 0; }
  void WriteClosing(OutputChannel&) override {}
  std::uint64_t VerticesWritten(std::uint64_t) const override { return 0; }
  std::size_t TypicalPointBytes() const override { return kBinaryPointBytes; }
  std::size_t MostPointBytes() const override { return kBinaryPointBytes; }
};

double SweepOnce(const FieldTexts& fields, const JobOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  PreparedJob prepared = PrepareJob(fields, options);
  if (const JobRefusal* refusal = std::get_if<JobRefusal>(&prepared)) {
    std::fprintf(stderr, "sweep_floor: %s\n", refusal->message.c_str());
    std::exit(2);
  }
  const Job& job = std::get<Job>(prepared);
  NothingWritten mesh;
  OutputChannel out;  // no file open: nothing is written
  NullProgress progress;
  const SweepSetup setup{job.formula(), job.grid(), mesh, options.threads};
  const SweepOutcome outcome = SweepGrid(setup, out, progress);
  if (outcome.failure) {
    std::fprintf(stderr, "sweep_floor: the sweep stopped at a point without value\n");
    std::exit(1);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 9) {
    std::fprintf(stderr, "usage: sweep_floor FORMULA X1 Z1 X2 Z2 STEPS THREADS REPS\n");
    return 2;
  }
  const FieldTexts fields{argv[1], argv[2], argv[3], argv[4], argv[5], argv[6], argv[6], "nothing"};
  JobOptions options;
  options.space_check = false;
  options.threads = static_cast<unsigned>(std::atoi(argv[7]));
  std::vector<double> times;
  for (int i = 0; i < std::max(1, std::atoi(argv[8])); ++i)
    times.push_back(SweepOnce(fields, options));
  std::sort(times.begin(), times.end());
  std::printf("%.4f\n", times[times.size() / 2]);
  return 0;
}
