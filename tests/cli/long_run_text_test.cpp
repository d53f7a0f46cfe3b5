// The text of a long run over a plug-in of a thousand members: without
// findings it is a screen at most, its counts in one summary; with one
// planted finding, the finding and its replay are where the eye lands, in
// the last lines, and the replay shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/hostsim_tool.h"
#include "tests/support/text_lines.h"

namespace hostsim::cli {
namespace {

using support::Contains;
using support::Hostsim;
using support::Lines;

// What a 120 x 30 terminal shows at once.
constexpr std::size_t kScreenLines = 30;

TEST(LongRunText, AThousandCleanMembersAreOneSummaryWithinAScreen) {
  const ChildResult run = Hostsim({"--fuzz", "2", MANY_MEMBERS_PLUGIN});
  EXPECT_EQ(run.exitStatus, 0) << run.standardOutput << run.standardError;
  const std::vector<std::string> lines = Lines(run.standardOutput);
  EXPECT_LE(lines.size(), kScreenLines) << run.standardOutput.substr(0, 2000);
  ASSERT_FALSE(lines.empty());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "Fuzz: 1000 members, 2 calls each, seed 1: 2000 calls, 0 refused by the host's "
                                     "type check, 0 findings");
  EXPECT_EQ(lines.back(), "Reached: every member (--verbose or --json for the rest)");
}

TEST(LongRunText, OnePlantedFindingAndItsReplayAreTheLastLines) {
  const ChildResult run = Hostsim({"--fuzz", "2", "--env", "MANY_PLANTED=617", MANY_MEMBERS_PLUGIN});
  EXPECT_EQ(run.exitStatus, 1) << run.standardError;
  const std::vector<std::string> lines = Lines(run.standardOutput);
  ASSERT_GE(lines.size(), 4u) << run.standardOutput;
  EXPECT_LE(lines.size(), kScreenLines);
  EXPECT_TRUE(lines[lines.size() - 4].ends_with("1 finding")) << lines[lines.size() - 4];
  EXPECT_TRUE(lines[lines.size() - 3].starts_with("Reached: ")) << lines[lines.size() - 3];
  EXPECT_TRUE(lines[lines.size() - 2].starts_with("leaked-handle in Many.M617")) << lines[lines.size() - 2];
  const std::string replay = lines.back();
  ASSERT_TRUE(replay.starts_with("  replay: hostsim ")) << replay;
  EXPECT_TRUE(Contains(replay, "--env MANY_PLANTED=617 --call 'Many.M617(")) << replay;
  // The replay as its words: the plug-in, the setting, the call.
  const std::string call = replay.substr(replay.find("'Many.M617(") + 1);
  support::ExpectReplayShows({MANY_MEMBERS_PLUGIN, "--env", "MANY_PLANTED=617", "--call", call.substr(0, call.size() - 1)},
                             1, "was never released");
}

// --verbose: a line per clean member before the summary (members fuzzed in
// this one process, as --fuzz-member does, so that it takes no thousand children).
TEST(LongRunText, VerboseShowsEveryCleanMemberBeforeTheSummary) {
  const ChildResult run = Hostsim({"--fuzz", "1", "--verbose", "--env", "MANY_PLANTED=617", "--fuzz-member", "Many.M0",
                                   "--fuzz-member", "Many.M617", "--fuzz-member", "Many.M999", MANY_MEMBERS_PLUGIN});
  EXPECT_EQ(run.exitStatus, 1) << run.standardError;
  const std::vector<std::string> lines = Lines(run.standardOutput);
  // The clean members, what each call reached, the summary and its line of what
  // was missed, then the finding and its replay.
  ASSERT_GE(lines.size(), 6u) << run.standardOutput;
  EXPECT_EQ(lines[0], "  clean  Many.M0");
  EXPECT_EQ(lines[1], "  clean  Many.M999");
  EXPECT_EQ(lines[2], "Reached:") << run.standardOutput;
  const std::size_t summary = lines.size() - 4;
  EXPECT_TRUE(lines[summary].starts_with("Fuzz: 3 members, ")) << run.standardOutput;
  EXPECT_TRUE(lines[summary + 1].starts_with("Reached: ")) << lines[summary + 1];
  EXPECT_TRUE(lines[summary + 2].starts_with("leaked-handle in Many.M617")) << lines[summary + 2];
}

}  // namespace
}  // namespace hostsim::cli
