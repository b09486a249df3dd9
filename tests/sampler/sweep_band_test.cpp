// The sweep's bands on their own: how far a band runs ahead of the writer,
// how it stops, how a failure inside it reaches the writer, and how the
// columns are shared out when there are fewer of them than threads.
#include "sampler/sweep_band.h"

#include "sampler/band_crew.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "formula/compile_formula.h"
#include "sampler/grid_plan.h"

namespace hillcast {
namespace {

using namespace std::chrono_literals;

// Writes every sample as its column, counts the samples and, when asked,
// fails on the given one.
class CountingMesh final : public MeshWriter {
 public:
  void WriteHeader(OutputChannel&, const MeshGrid&) override {}
  void AppendPointText(const Vector3&, const Vector3&, PointRole, PointPlace place,
                       std::string* text) const override {
    ++samples;
    if (place.column == fail_at_column && place.row == fail_at_row) {
      throw std::runtime_error("cannot format");
    }
    *text += std::to_string(place.column);
  }
  void WriteCell(OutputChannel&, const CellPoints&) override {}
  void WriteClosing(OutputChannel&) override {}
  std::uint64_t VerticesWritten(std::uint64_t) const override { return 0; }
  std::size_t TypicalPointBytes() const override { return 8; }
  std::size_t MostPointBytes() const override { return 12; }  // a column's number

  mutable std::atomic<int> samples{0};
  int fail_at_column = -1, fail_at_row = -1;
};

class BandTest : public ::testing::Test {
 protected:
  // A grid over 0..1 x 0..1 of the given cells.
  void Plan(const char* formula, int columns, int rows) {
    formula_ = CompileFormula(formula);
    ASSERT_FALSE(PlanGrid(0, 0, 1, 1, columns, rows, &grid_).has_value());
  }
  SweepSetup SetupOf(unsigned threads = 1) { return SweepSetup{formula_, grid_, mesh_, threads}; }

  CompiledFormula formula_;
  GridPlan grid_;
  CountingMesh mesh_;
};

// The samples of one band row of `width` columns: corners above and below,
// centres between (the first row samples its low corners too).
int SamplesOfRows(int width, int rows) { return (width + 1) + rows * (2 * width + 1); }

TEST_F(BandTest, RunsNoMoreRowsAheadThanItsRingHolds) {
  Plan("x+z", 4, 10);
  const SweepSetup setup = SetupOf();
  Band band(setup, 0, 4, 3);
  std::thread worker([&] { band.Run(); });
  ASSERT_NE(band.Await(2), nullptr);
  std::this_thread::sleep_for(50ms);  // time enough to run ahead, were it allowed
  EXPECT_EQ(mesh_.samples.load(), SamplesOfRows(4, 3));
  band.Release();  // row 0 is done: room for row 3
  ASSERT_NE(band.Await(3), nullptr);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(mesh_.samples.load(), SamplesOfRows(4, 4));
  band.Stop();
  worker.join();
}

TEST_F(BandTest, AStopEndsAWorkerThatWaitsForRoom) {
  Plan("x+z", 4, 100);
  const SweepSetup setup = SetupOf();
  Band band(setup, 0, 4, 2);
  std::thread worker([&] { band.Run(); });
  ASSERT_NE(band.Await(1), nullptr);
  band.Stop();
  worker.join();  // returns: the worker left its wait
  EXPECT_EQ(band.Await(2), nullptr);
  EXPECT_EQ(mesh_.samples.load(), SamplesOfRows(4, 2));
}

TEST_F(BandTest, APointWithoutValueStopsTheBandAtItsCell) {
  // 1/(z - 0.5) has no value on the row edge z = 0.5: the high corners of
  // row 1 of four; every cell of that row meets it, the first one first.
  Plan("1/(z-0.5)", 6, 4);
  const SweepSetup setup = SetupOf();
  Band band(setup, 2, 5, 4);
  std::thread worker([&] { band.Run(); });
  const BandRow* first = band.Await(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->stop_at, -1);
  const BandRow* stopped = band.Await(1);
  ASSERT_NE(stopped, nullptr);
  EXPECT_EQ(stopped->stop_at, 0);
  EXPECT_EQ(stopped->failure.what, EvalFailure::kDivisionByZero);
  EXPECT_EQ(stopped->failure.z, 0.5L);
  EXPECT_EQ(band.Await(2), nullptr);  // nothing after the stop
  worker.join();
}

TEST_F(BandTest, AnErrorInsideTheBandReachesTheWriterWithItsRow) {
  Plan("x+z", 4, 6);
  mesh_.fail_at_column = 3;
  mesh_.fail_at_row = 2;  // a high corner of row 1
  const SweepSetup setup = SetupOf();
  Band band(setup, 0, 4, 8);
  std::thread worker([&] { band.Run(); });
  const BandRow* row0 = band.Await(0);
  ASSERT_NE(row0, nullptr);
  EXPECT_FALSE(row0->error);
  const BandRow* row1 = band.Await(1);
  ASSERT_NE(row1, nullptr);
  ASSERT_TRUE(row1->error);
  EXPECT_THROW(std::rethrow_exception(row1->error), std::runtime_error);
  worker.join();
}

TEST_F(BandTest, FewerColumnsThanThreadsGiveOneColumnABand) {
  struct Case {
    int columns;
    unsigned threads;
    int bands;
  } cases[] = {{3, 8, 3}, {1, 4, 1}, {8, 3, 3}, {5, 5, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " columns, " + std::to_string(c.threads) + " threads");
    Plan("x", c.columns, 2);
    const SweepSetup setup = SetupOf(c.threads);
    BandCrew<Band> crew(setup, c.columns);
    ASSERT_EQ(static_cast<int>(crew.bands().size()), c.bands);
    int next = 0;  // the bands cover the columns once, in order, none empty
    for (const auto& band : crew.bands()) {
      EXPECT_EQ(band->first(), next);
      EXPECT_GT(band->last(), band->first());
      next = band->last();
      for (int r = 0; r < 2; ++r) {
        const BandRow* row = band->Await(r);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->centres.Text(0), std::to_string(band->first()));
        band->Release();
      }
    }
    EXPECT_EQ(next, c.columns);
  }
}

}  // namespace
}  // namespace hillcast
