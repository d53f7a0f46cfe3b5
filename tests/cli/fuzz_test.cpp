// --fuzz end to end: the plug-in is clean, each fault planted in the faulty
// fixture is found as its kind with a --call line that shows it again, and a
// seed always gives the same calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/cli/supervision/child_process.h"
#include "hostsim/cli/modes/fuzz_calls.h"
#include "hostsim/member_expression.h"
#include "tests/support/hostsim_tool.h"
#include "tests/support/mode_run.h"
#include "tests/support/text_lines.h"

namespace hostsim::cli {
namespace {

using hostsim::support::Contains;
using hostsim::support::Hostsim;
using hostsim::support::Lines;
using hostsim::support::ModeFindings;
using hostsim::support::ModeResult;
using nlohmann::json;

// The bound of each fuzz worker: the planted hang needs one, and the other
// members' 200 calls need room beside a busy suite (2 seconds once made a
// member that releases twice look like a hang), more so in a sanitizer build
// or an emulated one.
const std::string kFuzzTimeout = hostsim::support::WorkerTimeout(10);

TEST(Fuzz, FindsNothingInThePlugin) {
  ChildResult run = Hostsim({"--fuzz", "200", "--seed", "20", DORVANE_PLUGIN});
  EXPECT_EQ(run.exitStatus, 0) << run.standardOutput << run.standardError;
  // The clean members are counted in the summary, the text's one line.
  EXPECT_EQ(run.standardOutput,
            "Fuzz: 84 members, 200 calls each, seed 20: 16800 calls, 0 refused by the host's type check, 0 findings\n"
            "Reached: every member (--verbose or --json for the rest)\n");
}

// The findings of one member of the faulty fixture, fuzzed alone: only the
// planted hang waits out the bound (the whole fixture's fuzz is the fork
// server's test).
json FaultyFindings(const std::string& member) {
  return ModeFindings({"--json", "--fuzz", "200", "--fuzz-member", member, "--timeout", kFuzzTimeout, FAULTY_PLUGIN},
                      "fuzz");
}

struct PlantedCase {
  std::string description;
  std::string member;
  std::string kind;
  std::vector<std::string> calls;  // what the replay runs
  int replayStatus;                // hostsim's exit status for the replay
  std::string replayShows;         // part of the replay's output or line
  std::string recheck = "";        // the replay's --recheck: the call made before and after
};

void PrintTo(const PlantedCase& c, std::ostream* out) { *out << c.description; }

class PlantedFaultTest : public testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedFaultTest, IsFoundAsItsKindAndReplays) {
  const PlantedCase& c = GetParam();
  const json findings = FaultyFindings(c.member);
  const json* found = nullptr;
  for (const json& finding : findings) {
    if (finding["member"] == c.member) found = &finding;
  }
  ASSERT_NE(found, nullptr) << findings.dump(2);
  EXPECT_EQ((*found)["kind"], c.kind);
  EXPECT_EQ((*found)["confirmed"], true);
  std::string replay = "hostsim " FAULTY_PLUGIN " --timeout " + kFuzzTimeout;
  std::vector<std::string> arguments = {FAULTY_PLUGIN, "--timeout", kFuzzTimeout};
  for (const std::string& call : c.calls) {
    replay += " --call '" + call + "'";
    arguments.insert(arguments.end(), {"--call", call});
  }
  if (!c.recheck.empty()) {
    replay += " --recheck '" + c.recheck + "'";
    arguments.insert(arguments.end(), {"--recheck", c.recheck});
  }
  EXPECT_EQ((*found)["replay"], replay);

  hostsim::support::ExpectReplayShows(arguments, c.replayStatus, c.replayShows);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PlantedFaultTest,
    testing::ValuesIn(std::vector<PlantedCase>{
        {"Crash", "Faulty.Crash", "crash", {"Faulty.Crash(-9223372036854775808)"}, 3, "SIGSEGV"},
        {"Hang", "Faulty.Hang", "hang", {"Faulty.Hang(inf)"}, 4, "timed out"},
        {"ProcessEnd", "Faulty.Quit", "process-end", {"Faulty.Quit(-nan)"}, 3, "exit status 9"},
        {"EscapedException", "Faulty.Throw", "escaped-exception", {"Faulty.Throw(True)"}, 3,
         "the plug-in let a std::exception (planted) out"},
        {"LeakedHandle", "Faulty.Leak", "leaked-handle", {"Faulty.Leak(255)"}, 1, "was never released"},
        {"ReleasedTwice", "Faulty.GiveBack", "released-twice", {"Faulty.GiveBack(\"\")"}, 1, "already released"},
        {"UsedAfterRelease", "Faulty.UseFreed", "used-after-release", {"Faulty.UseFreed(-1)"}, 1,
         "REALSetStringEncoding(s1): the handle was already released"},
        // Every replay exits non-zero: a changed result's compares the plain call's two answers.
        {"ChangedResult", "Faulty.Drift", "changed-result", {"Faulty.Drift(7)"}, 1,
         "changed-result: after the calls, Faulty.Drift(0) -> 1 (Integer), not Faulty.Drift(0) -> 0 (Integer)",
         "Faulty.Drift(0)"},
        {"MalformedInItsEncoding", "Faulty.Convert", "crash", {"Faulty.Convert(x\"41FF00\" as US-ASCII)"}, 3,
         "SIGSEGV"},
    }),
    [](const auto& test) { return test.param.description; });

// One child fuzzes several members (with one job, Spoil shares its child with
// Check1), and each member still starts from the state of a fresh load.
TEST(Fuzz, AMemberThatSpoilsTheStateIsFoundAndTheNextIsNotBlamed) {
  json fuzz =
      ModeResult({"--json", "--fuzz", "20", "--jobs", "1", "--timeout", kFuzzTimeout, SPOILING_PLUGIN}, "fuzz");
  ASSERT_EQ(fuzz["members"].size(), 7u);
  ASSERT_EQ(fuzz["findings"].size(), 1u) << fuzz["findings"].dump(2);
  EXPECT_EQ(fuzz["findings"][0]["member"], "Spoiling.Spoil");
  EXPECT_EQ(fuzz["findings"][0]["kind"], "changed-result");
  EXPECT_TRUE(fuzz["failures"].empty()) << fuzz["failures"].dump(2);
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(fuzz["members"][i]["member"], i == 0 ? "Spoiling.Spoil" : "Spoiling.Check" + std::to_string(i));
  }
}

TEST(Fuzz, TheSameSeedGivesTheSameFindings) {
  std::vector<std::string> arguments = {"--json", "--fuzz", "50", "--seed", "99", "--fuzz-member", "Faulty.Drift",
                                        "--fuzz-member", "Faulty.Leak", FAULTY_PLUGIN};
  ChildResult first = Hostsim(arguments);
  ChildResult second = Hostsim(arguments);
  EXPECT_EQ(first.exitStatus, 1) << first.standardError;
  EXPECT_EQ(first.standardOutput, second.standardOutput);
}

// Two runs compare by their documents: each member's calls by a digest
// anyone can work out from the calls, each finding's by the calls themselves.
TEST(Fuzz, JsonHoldsTheCallsMade) {
  json fuzz =
      ModeResult({"--json", "--fuzz", "50", "--seed", "99", "--fuzz-member", "Faulty.Drift", FAULTY_PLUGIN}, "fuzz");
  ASSERT_EQ(fuzz["members"].size(), 1u);
  const FuzzMember drift = {.name = "Faulty.Drift", .parameters = {"Integer"}, .required = 1, .assignedType = ""};
  EXPECT_EQ(fuzz["members"][0]["callsDigest"], CallsDigest(FuzzCalls(drift, 50, 99, {})));
  EXPECT_EQ(fuzz["members"][0]["callsMade"], 50);
  EXPECT_NE(CallsDigest(FuzzCalls(drift, 50, 99, {})), CallsDigest(FuzzCalls(drift, 50, 98, {})));
  ASSERT_EQ(fuzz["findings"].size(), 1u);
  const json& finding = fuzz["findings"][0];
  EXPECT_EQ(finding["calls"], json({"Faulty.Drift(7)", "Faulty.Drift(0)"})) << finding;
  EXPECT_EQ(finding["replayArguments"],
            json({FAULTY_PLUGIN, "--call", "Faulty.Drift(7)", "--recheck", "Faulty.Drift(0)"}));
}

// A call that stops the worker is the member's last: the calls made end with it.
TEST(Fuzz, JsonCountsTheCallsMadeUpToTheOneThatStopped) {
  json fuzz = ModeResult({"--json", "--fuzz", "200", "--fuzz-member", "Faulty.Crash", FAULTY_PLUGIN}, "fuzz");
  ASSERT_EQ(fuzz["findings"].size(), 1u) << fuzz.dump(2);
  const FuzzMember crash = {.name = "Faulty.Crash", .parameters = {"Integer"}, .required = 1, .assignedType = ""};
  const std::vector<std::string> calls = FuzzCalls(crash, 200, 1, {});
  const auto stopped = std::find(calls.begin(), calls.end(), fuzz["findings"][0]["calls"][0].get<std::string>());
  ASSERT_NE(stopped, calls.end());
  EXPECT_EQ(fuzz["members"][0]["callsMade"], stopped - calls.begin() + 1);
}

TEST(Fuzz, TextCountsOneInTheSingular) {
  ChildResult run = Hostsim({"--fuzz", "1", "--fuzz-member", "Faulty.Leak", FAULTY_PLUGIN});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_TRUE(run.standardOutput.starts_with("Fuzz: 1 member, 1 call each, seed 1: 1 call, ")) << run.standardOutput;
}

// Faulty.Leak(255) leaves two strings: the one finding names both.
TEST(Fuzz, ALeakNamesEveryHandleLeft) {
  const json findings = FaultyFindings("Faulty.Leak");
  for (const json& finding : findings) {
    if (finding["member"] != "Faulty.Leak") continue;
    EXPECT_TRUE(Contains(finding["detail"], "(string \"kept\", no encoding) made by REALBuildString")) << finding;
    EXPECT_TRUE(Contains(finding["detail"], "(string \"also kept\", no encoding) made by REALBuildString")) << finding;
    return;
  }
  ADD_FAILURE() << findings.dump(2);
}

FuzzMember Member() {
  return {.name = "NSCalendarZVK.componentsInTimeZone#2",
          .parameters = {"NSTimeZoneZVK", "DateTime", "Integer", "Double", "String", "Boolean"},
          .required = 2,
          .assignedType = ""};
}

TEST(FuzzCalls, FollowOnlyTheSeedAndTheMemberAndAllParse) {
  std::vector<std::string> classes = {"NSTimeZoneZVK", "NSCalendarZVK", "DateTime"};
  std::vector<std::string> calls = FuzzCalls(Member(), 300, 5, classes);
  EXPECT_EQ(calls, FuzzCalls(Member(), 300, 5, classes));
  EXPECT_NE(calls, FuzzCalls(Member(), 300, 6, classes));
  bool objectOfDeclaredClass = false;
  bool leftOutDefault = false;
  for (const std::string& call : calls) {
    std::string error;
    std::optional<CallExpressionParts> parts = ParseCallExpression(call, error);
    ASSERT_TRUE(parts) << call << ": " << error;
    EXPECT_GE(parts->arguments.size(), 2u);
    leftOutDefault = leftOutDefault || parts->arguments.size() < 6;
    objectOfDeclaredClass = objectOfDeclaredClass || call.starts_with(Member().name + "(new NSTimeZoneZVK");
    EXPECT_FALSE(Contains(call, "new NSCalendarZVK")) << call;  // the host's type check would refuse it
  }
  EXPECT_TRUE(objectOfDeclaredClass);
  EXPECT_TRUE(leftOutDefault);
}

// A double as a key that tells -0.0 and -nan apart: its hexadecimal form.
std::string DoubleKey(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", value);
  return text;
}

// The Double arguments are those docs/validator-fuzz-versions-lint.md lists,
// each the value it says, and no others.
TEST(FuzzCalls, PassTheDoublesTheGuideLists) {
  const double kListed[] = {0.0, -0.0, 1.0, -1.0, 1.5, -1.5, 0.1,
                            std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                            HUGE_VAL, -HUGE_VAL, std::numeric_limits<double>::max(),
                            -std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::denorm_min(), 2019.02, 0x1p53, -0x1p53};
  std::set<std::string> listed;
  for (double value : kListed) listed.insert(DoubleKey(value));
  std::set<std::string> passed;
  const FuzzMember member = {.name = "Faulty.Hang", .parameters = {"Double"}, .required = 1, .assignedType = ""};
  for (const std::string& call : FuzzCalls(member, 2000, 1, {})) {
    std::string error;
    std::optional<CallExpressionParts> parts = ParseCallExpression(call, error);
    ASSERT_TRUE(parts && parts->arguments.size() == 1) << call << ": " << error;
    passed.insert(DoubleKey(std::get<double>(std::get<Value>(parts->arguments[0]))));
  }
  EXPECT_EQ(passed, listed);
}

TEST(FuzzCalls, AssignWhereTheMemberCanBeAssigned) {
  FuzzMember property = {.name = "NSCalendarZVK.firstWeekday", .parameters = {}, .required = 0,
                         .assignedType = "Integer"};
  std::vector<std::string> calls = FuzzCalls(property, 100, 1, {});
  EXPECT_NE(std::find(calls.begin(), calls.end(), "NSCalendarZVK.firstWeekday"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "NSCalendarZVK.firstWeekday = -9223372036854775808"), calls.end());
  EXPECT_EQ(PlainCall(Member()), "NSCalendarZVK.componentsInTimeZone#2(nil, nil, 0, 0.0, \"\", False)");
}

}  // namespace
}  // namespace hostsim::cli
