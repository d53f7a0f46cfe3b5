// The options of a run reach every child of --sweep and --fuzz and every
// replay they print, exactly as given: a --timeout with an exponent or many
// digits, a --memory-limit, a plug-in path that starts with "-".
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/cli/supervision/child_process.h"
#include "tests/support/text_lines.h"

namespace hostsim::cli {
namespace {

namespace fs = std::filesystem;
using hostsim::support::Contains;
using nlohmann::json;

ChildResult Hostsim(const std::vector<std::string>& arguments) { return RunChild(HOSTSIM_TOOL, arguments); }

json Findings(const ChildResult& run, const char* mode) {
  json document = json::parse(run.standardOutput, nullptr, false);
  EXPECT_TRUE(document.is_object()) << run.standardOutput << run.standardError;
  return document.is_object() ? document[mode]["findings"] : json::array();
}

// Each finding's replay holds `part` (in its command and its arguments).
void ExpectEveryReplayHolds(const json& findings, const std::string& part, const std::string& argument) {
  ASSERT_FALSE(findings.empty());
  for (const json& finding : findings) {
    EXPECT_TRUE(Contains(finding["replay"], part)) << finding["replay"];
    std::vector<std::string> arguments = finding["replayArguments"];
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), argument), arguments.end()) << finding["replay"];
  }
}

TEST(ChildOptions, ATimeoutWithAnExponentReachesTheSweepAndTheFuzz) {
  ChildResult sweep = Hostsim({"--json", "--sweep", "--timeout", "0.00001", PLANTED_FAULTS});
  EXPECT_EQ(sweep.exitStatus, 1) << sweep.standardError;  // every run outlasts it: hangs, not bad input
  ExpectEveryReplayHolds(Findings(sweep, "sweep"), " --timeout 1e-05", "1e-05");
  ChildResult fuzz = Hostsim({"--fuzz", "2", "--timeout", "1e-05", PLANTED_FAULTS});
  EXPECT_NE(fuzz.exitStatus, 2) << fuzz.standardError;
}

TEST(ChildOptions, ReplaysKeepTheTimeoutAndTheMemoryLimitExactly) {
  ChildResult sweep = Hostsim({"--json", "--sweep", "--timeout", "20.23456789", "--memory-limit", "64M", "--env",
                               "PLANTED=leak", "--call", "Planted.Raise", PLANTED_FAULTS});
  EXPECT_EQ(sweep.exitStatus, 1) << sweep.standardError;
  ExpectEveryReplayHolds(Findings(sweep, "sweep"), " --timeout 20.23456789 --memory-limit 64M ", "20.23456789");
  ChildResult fuzz = Hostsim({"--json", "--fuzz", "50", "--timeout", "20.5", "--memory-limit", "1G",
                              "--fuzz-member", "Faulty.Leak", FAULTY_PLUGIN});
  EXPECT_EQ(fuzz.exitStatus, 1) << fuzz.standardError;
  ExpectEveryReplayHolds(Findings(fuzz, "fuzz"), " --timeout 20.5 --memory-limit 1G ", "1G");
}

// The limit holds in the children themselves: a plug-in that takes memory
// without end meets it there. (A sanitizer's allocator ends the process
// itself when memory runs out.)
TEST(ChildOptions, TheMemoryLimitHoldsInTheSweepsAndTheFuzzsChildren) {
#if HOSTSIM_TEST_ADDRESS_SANITIZER || HOSTSIM_TEST_THREAD_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator ends the process itself when memory runs out";
#endif
  ChildResult sweep = Hostsim({"--json", "--sweep", "--memory-limit", "64M", "--env", "HOSTILE_AT_LOAD=grab-memory",
                               HOSTILE_PLUGIN});
  EXPECT_EQ(sweep.exitStatus, 1) << sweep.standardError;
  json findings = Findings(sweep, "sweep");
  ASSERT_EQ(findings.size(), 1u) << findings.dump(2);
  EXPECT_TRUE(Contains(findings[0]["detail"], "went over the memory limit of 64 MiB")) << findings[0];
  ChildResult fuzz = Hostsim({"--fuzz", "1", "--memory-limit", "64M", "--env", "HOSTILE_AT_LOAD=grab-memory",
                              HOSTILE_PLUGIN});
  EXPECT_EQ(fuzz.exitStatus, 7) << fuzz.standardError;
  EXPECT_EQ(fuzz.standardError, "hostsim: the plug-in went over the memory limit of 64 MiB while loading the plug-in\n");
}

// A plug-in path that starts with "-" comes after "--" in every child and
// replay, which then show the finding again.
TEST(ChildOptions, APluginPathStartingWithADashSurvivesTheSweep) {
  const std::string name = "-planted-" + std::to_string(getpid()) + ".so";
  fs::copy_file(PLANTED_FAULTS, name, fs::copy_options::overwrite_existing);
  struct RemoveAtEnd {
    std::string path;
    ~RemoveAtEnd() { fs::remove(path); }
  } remove{name};
  ChildResult sweep = Hostsim({"--json", "--sweep", "--env", "PLANTED=leak", "--call", "Planted.Raise", "--", name});
  EXPECT_EQ(sweep.exitStatus, 1) << sweep.standardError;
  json findings = Findings(sweep, "sweep");
  ASSERT_FALSE(findings.empty());
  std::vector<std::string> replay = findings[0]["replayArguments"];
  ASSERT_GE(replay.size(), 2u);
  EXPECT_EQ(replay[replay.size() - 2], "--");
  EXPECT_EQ(replay.back(), name);
  ChildResult again = Hostsim(replay);
  EXPECT_EQ(again.exitStatus, 1) << again.standardOutput << again.standardError;
  EXPECT_TRUE(Contains(again.standardOutput, "was never released")) << again.standardOutput;
}

}  // namespace
}  // namespace hostsim::cli
