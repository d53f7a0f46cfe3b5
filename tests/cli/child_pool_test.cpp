// The pool's size from a cgroup's CPU quota, its one bound policy, and how
// often a refused start is tried again.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "hostsim/cli/supervision/child_pool.h"
#include "hostsim/cli/supervision/processor_quota.h"
#include "hostsim/cli/supervision/supervision_policy.h"

namespace hostsim::cli {
namespace {

TEST(ProcessorQuota, IsRoundedUpToWholeProcessorsAndNoneWithoutOne) {
  struct Case {
    const char* cpuMax;
    std::optional<std::size_t> processors;
  };
  for (const Case& c : {Case{"200000 100000\n", 2}, Case{"150000 100000", 2}, Case{"50000 100000", 1},
                        Case{"100000 100000", 1}, Case{"max 100000\n", std::nullopt}, Case{"", std::nullopt},
                        Case{"200000", std::nullopt}, Case{"-1 100000", std::nullopt}, Case{"0 100000", std::nullopt},
                        Case{"x y", std::nullopt}}) {
    EXPECT_EQ(ProcessorsOfCpuMax(c.cpuMax), c.processors) << c.cpuMax;
  }
  EXPECT_EQ(ProcessorsOfQuota("-1\n", "100000\n"), std::nullopt);  // cgroup v1: no quota
  EXPECT_EQ(ProcessorsOfQuota("300000\n", "100000\n"), 3u);
}

std::vector<long long> gPauses;
void NotePause(std::chrono::milliseconds pause) { gPauses.push_back(pause.count()); }

// A start that is refused for the moment is tried again after pauses that
// double, four tries in all; one refused for good, or started, is not.
TEST(StartTryingAgain, TriesOnlyWhatAMomentMayMendAndGivesUpAfterFour) {
  struct Case {
    std::vector<int> answers;  // each try's, in turn: 0 started, 1 refused for the moment, 2 refused for good
    int tries;
    int last;
    std::vector<long long> pauses;
  };
  for (const Case& c : {Case{{0}, 1, 0, {}}, Case{{2}, 1, 2, {}}, Case{{1, 0}, 2, 0, {100}},
                        Case{{1, 1, 2}, 3, 2, {100, 200}}, Case{{1, 1, 1, 1, 0}, 4, 1, {100, 200, 400}}}) {
    gPauses.clear();
    int tries = 0;
    int last = StartTryingAgain([&] { return c.answers[tries++]; }, [](int answer) { return answer == 1; }, NotePause);
    EXPECT_EQ(tries, c.tries) << c.answers.size();
    EXPECT_EQ(last, c.last) << c.answers.size();
    EXPECT_EQ(gPauses, c.pauses) << c.answers.size();
  }
}

TEST(ChildPool, JobsChooseTheSizeAndEveryPhaseGetsItsTimeout) {
  RunRequest request;
  request.jobs = 3;
  EXPECT_EQ(PoolSize(request), 3u);
  request.jobs.reset();
  EXPECT_GE(PoolSize(request), 1u);
  RunRequest child;
  child.timeoutSeconds = 2;
  const double load = ChildBoundSeconds(child);
  child.calls = {"A.b", "A.b"};
  EXPECT_EQ(ChildBoundSeconds(child), load + 2 * 2);  // each call a phase of its own
  child.fuzzCount = 10;
  EXPECT_GE(ChildBoundSeconds(child), load + 2 * 2 + 10 * 2);  // each fuzz call too
}

// A program that cannot be run is the caller's failure, named, never an exit
// status of the program's. (POSIX paths.)
#ifndef _WIN32
TEST(ChildPool, AProgramThatCannotRunIsNamed) {
  ChildResult child = RunChild("/no/such/program", {});
  EXPECT_EQ(child.failure, "cannot run /no/such/program: No such file or directory");
  EXPECT_TRUE(ChildCouldNotRun(child));
  ChildResult ran = RunChild("/bin/sh", {"-c", "exit 127"});
  EXPECT_EQ(ran.failure, "");
  EXPECT_FALSE(ChildCouldNotRun(ran));
}
#endif

}  // namespace
}  // namespace hostsim::cli
