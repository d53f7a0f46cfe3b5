// The figures of a long run's progress and its line: done/total across
// stages, the findings so far, and the time left, estimated from the
// current stage alone once it has run a while.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "hostsim/cli/writers/progress.h"

namespace hostsim::cli {
namespace {

using namespace std::chrono_literals;

class ProgressTest : public testing::Test {
 protected:
  ProgressTest() {
    progress_.SetClock([this] { return now_; });
  }
  Progress::Clock::time_point now_{};
  Progress progress_;
};

TEST_F(ProgressTest, CountsEveryStageAndEstimatesFromTheCurrentOne) {
  EXPECT_FALSE(progress_.Begun());
  progress_.Begin("sweeping the host calls", "runs", 2);
  now_ += 30s;  // two slow plain runs
  progress_.Done();
  progress_.Done(1);
  progress_.Begin("sweeping the host calls", "runs", 100);
  EXPECT_EQ(ProgressText(progress_.Figures()), "sweeping the host calls: 2/102 runs, 1 finding");
  now_ += 1s;
  progress_.Done(2);
  EXPECT_FALSE(progress_.Figures().secondsLeft) << "too early to say";
  now_ += 9s;  // ten runs in ten seconds: 90 left, at one a second
  for (int i = 0; i < 9; ++i) progress_.Done();
  const ProgressFigures figures = progress_.Figures();
  ASSERT_TRUE(figures.secondsLeft);
  EXPECT_DOUBLE_EQ(*figures.secondsLeft, 90);
  EXPECT_EQ(ProgressText(figures), "sweeping the host calls: 12/102 runs, 3 findings, about 2 min left");
  EXPECT_EQ(DoneSoFar(figures), "12 of 102 runs done, 3 findings so far");
}

struct LineCase {
  std::string description;
  ProgressFigures figures;
  std::size_t columns;
  std::string line;
};
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.description; }

class ProgressLineText : public testing::TestWithParam<LineCase> {};

TEST_P(ProgressLineText, SaysHowFarInTheColumnsGiven) {
  EXPECT_EQ(ProgressText(GetParam().figures, GetParam().columns), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Figures, ProgressLineText,
    testing::ValuesIn(std::vector<LineCase>{
        {"Seconds", {"fuzzing the members", "members", 3, 10, 0, 4.4}, 0,
         "fuzzing the members: 3/10 members, 0 findings, about 4 s left"},
        {"UnderASecondIsOne", {"fuzzing the members", "members", 9, 10, 0, 0.2}, 0,
         "fuzzing the members: 9/10 members, 0 findings, about 1 s left"},
        {"Hours", {"sweeping the host calls", "runs", 1, 1000, 0, 7500}, 0,
         "sweeping the host calls: 1/1000 runs, 0 findings, about 2 h 5 min left"},
        // The last column stays empty: a line that fills it wraps on many terminals.
        {"CutToTheColumns", {"searching the host versions", "versions", 4, 30, 1, std::nullopt}, 30,
         "searching the host versions: "},
    }),
    [](const auto& test) { return test.param.description; });

}  // namespace
}  // namespace hostsim::cli
