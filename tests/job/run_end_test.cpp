// The end of a stopped run as both programs tell it.
#include "job/run_end.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <set>
#include <stdexcept>

#include "job/job.h"
#include "output/files/runtime_error.h"

namespace hillcast {
namespace {

// Runs stop and turns what it throws into a RunEnd. EndOfStoppedRun gets no exception argument, so
// it has to be called inside the handler, while the exception is still the current one. What it
// does not translate leaves through here to the caller.
RunEnd EndAfter(const std::function<void()>& stop, FailureTold where) {
  try {
    stop();
  } catch (...) {
    return EndOfStoppedRun(where);
  }
  // Reached only when stop returns normally. ADD_FAILURE does not end the test, so a default
  // RunEnd goes back and the caller's comparisons still run.
  ADD_FAILURE() << "nothing was thrown";
  return {};
}

TEST(RunEnd, EachStopHasItsStatusReportAndWords) {
  // The address is reported as two groups of four hex digits: 0x12345 has 0x0001 above its low 16
  // bits 0x2345, hence "0001:2345" in the expected report.
  const auto disk_full = [] { throw RunTimeError(kDiskFull, 0x12345, "cannot write a.inc"); };
  const auto no_value = [] {
    throw FormulaFailure(EvalFailure::kDivisionByZero, 0, 0, "f(x,z) = 1/x has no value");
  };
  const auto no_memory = [] { throw std::bad_alloc(); };
  struct Case {
    const char* name;
    std::function<void()> stop;
    // Picks the field for the words of a point without value: kAsDetail leaves report empty,
    // kAsReport leaves detail empty.
    FailureTold where;
    RunEnd end;
  } cases[] = {
      {"run-time error",
       disk_full,
       FailureTold::kAsDetail,
       {101, "Runtime error 101 at 0001:2345.", "cannot write a.inc"}},
      {"no value, batch", no_value, FailureTold::kAsDetail, {200, "", "f(x,z) = 1/x has no value"}},
      {"no value, form", no_value, FailureTold::kAsReport, {200, "f(x,z) = 1/x has no value", ""}},
      {"no memory",
       no_memory,
       FailureTold::kAsReport,
       {203, "Runtime error 203 at 0000:0000.", "out of memory"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunEnd end = EndAfter(c.stop, c.where);
    EXPECT_EQ(end.status, c.end.status);
    EXPECT_EQ(end.report, c.end.report);
    EXPECT_EQ(end.detail, c.end.detail);
  }
}

TEST(RunEnd, AnyOtherExceptionGoesOn) {
  EXPECT_THROW(EndAfter([] { throw std::logic_error("bug"); }, FailureTold::kAsDetail),
               std::logic_error);
}

// Two failures share status 200, so the status alone does not tell which of them stopped the run.
TEST(RunEnd, StatusOfEveryFailure) {
  struct Case {
    EvalFailure failure;
    int status;
  } cases[] = {{EvalFailure::kDivisionByZero, 200},
               {EvalFailure::kNegativeExponentOfZero, 200},
               {EvalFailure::kResultTooLarge, 205},
               {EvalFailure::kSquareRootOfNegative, 207}};
  for (const Case& c : cases) EXPECT_EQ(FailureStatus(c.failure), c.status);
}

// Every status a stopped run can end with, as the code computes it, stands in
// the list --help prints: each run-time error the system's errors map to, out
// of memory, and each point without value.
TEST(RunEnd, TheListOfStatusesHoldsEveryStatusARunCanEndWith) {
  std::set<int> listed;
  for (const ExitStatusGroup& group : ExitStatusGroups()) {
    // The iterators come from two calls of numbers(), so both calls must refer to the same
    // container.
    if (group.batch) listed.insert(group.numbers().begin(), group.numbers().end());
  }
  std::set<int> produced;
  // Many error numbers may map to one status; the set keeps each once.
  for (int err = 1; err < 256; ++err) produced.insert(RunTimeErrorFromErrno(err));
  produced.insert(EndAfter([] { throw std::bad_alloc(); }, FailureTold::kAsDetail).status);
  // Walks the enumerators by value, with kStopped as the excluded end. A new failure is covered
  // only if it is placed between the two.
  for (int f = static_cast<int>(EvalFailure::kDivisionByZero);
       f < static_cast<int>(EvalFailure::kStopped); ++f) {
    produced.insert(FailureStatus(static_cast<EvalFailure>(f)));
  }
  for (const int status : produced) EXPECT_TRUE(listed.contains(status)) << status;
  // And the list as --help words it: numbers before their meaning, in order.
  const std::string list = BatchExitStatusList();
  // The leading "; " in the searches below ties each number to the start of an entry.
  EXPECT_TRUE(list.starts_with("0 done; ")) << list;
  EXPECT_NE(list.find("; 203 out of memory; "), std::string::npos) << list;
  EXPECT_NE(list.find("; 200, 205, 207 the formula has no value"), std::string::npos) << list;
  EXPECT_EQ(list.find("broken off"), std::string::npos) << "the form's own status";
  EXPECT_TRUE(list.ends_with(").")) << list;
}

}  // namespace
}  // namespace hillcast
