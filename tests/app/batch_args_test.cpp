// The batch tool's command line: the worker threads it asks the job for, as
// the sweep reads them.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/batch_args.h"
#include "sampler/grid_sweep.h"

namespace hillcast {
namespace {

std::vector<std::string> Fields(std::vector<std::string> extra) {
  std::vector<std::string> args{"--formula", "x", "--x1",     "0", "--z1",     "0", "--x2",   "1",
                                "--z2",      "1", "--xsteps", "2", "--zsteps", "2", "--name", "a"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

unsigned ThreadsOf(std::vector<std::string> extra) {
  const BatchParse parse = ParseBatchArguments(Fields(std::move(extra)));
  EXPECT_TRUE(parse.request) << parse.error;
  return parse.request ? parse.request->options.threads : 0;
}

// What a user gets who types no --threads: every core, not one worker.
// The writer takes a core of its own, the workers all the others.
TEST(BatchThreads, DefaultIsEveryCore) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  EXPECT_EQ(SweepWorkers(ThreadsOf({}), cores), cores > 2 ? cores - 1 : 1);
  EXPECT_EQ(ThreadsOf({"--threads", "1"}), 1u);
  EXPECT_EQ(ThreadsOf({"--threads=1024"}), cores);
}

TEST(BatchThreads, RequestIsHeldToTheCores) {
  struct Case {
    unsigned requested, cores, workers;
  } cases[] = {
      {0, 15, 14},  {0, 2, 1},      {0, 1, 1},     // not given: all cores, the writer on one
      {0, 0, 1},                                   // cores unknown: one worker
      {1, 15, 1},   {7, 15, 7},     {15, 15, 15},  // at most the cores: as asked
      {16, 15, 15}, {1024, 15, 15}, {1024, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.requested) + " on " + std::to_string(c.cores) + " cores");
    EXPECT_EQ(SweepWorkers(WorkerThreads(c.requested, c.cores), c.cores), c.workers);
  }
}

// --explain needs the formula alone and knows which fields were given; help
// and version, asked for besides it, win.
TEST(BatchExplainArguments, NeedOnlyTheFormula) {
  const BatchParse alone = ParseBatchArguments({"--explain", "--formula", "x-y-z", "--x1", "2"});
  ASSERT_TRUE(alone.request) << alone.error;
  EXPECT_EQ(alone.request->action, BatchRequest::kExplain);
  EXPECT_EQ(alone.request->fields[static_cast<std::size_t>(Field::kFormula)], "x-y-z");
  FieldSet given{};
  given[static_cast<std::size_t>(Field::kFormula)] = true;
  given[static_cast<std::size_t>(Field::kX1)] = true;
  EXPECT_EQ(alone.request->given, given);

  const BatchParse all = ParseBatchArguments(Fields({"--explain"}));
  ASSERT_TRUE(all.request) << all.error;
  FieldSet every;
  every.fill(true);
  EXPECT_EQ(all.request->given, every);

  const BatchParse none = ParseBatchArguments({"--explain", "--x1", "2"});
  EXPECT_FALSE(none.request);
  EXPECT_EQ(none.error, "missing --formula TEXT (see --help)");
  const BatchParse run = ParseBatchArguments({"--formula", "x"});
  EXPECT_FALSE(run.request);
  EXPECT_EQ(run.error, "missing --x1 A (all eight fields are required; see --help)");

  for (const char* other : {"--help", "--version"}) {
    const BatchParse both = ParseBatchArguments({other, "--explain"});
    ASSERT_TRUE(both.request) << both.error;
    EXPECT_EQ(both.request->action,
              other == std::string("--help") ? BatchRequest::kHelp : BatchRequest::kVersion);
  }
}

}  // namespace
}  // namespace hillcast
