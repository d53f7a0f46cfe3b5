// --shard and hostsim merge: three parts of a sweep, a seeded fuzz or the
// version search of --matrix, merged
// in any order, are the document of the run unsharded; parts that are not
// one run's are refused in one line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/cli/modes/merge.h"
#include "hostsim/cli/supervision/child_process.h"
#include "tests/support/hostsim_tool.h"
#include "tests/support/without_times.h"
#include "tests/support/text_lines.h"

namespace hostsim::cli {
namespace {

using hostsim::support::Contains;
using hostsim::support::Hostsim;
using hostsim::support::WithoutTimes;
using nlohmann::json;

std::filesystem::path Scratch(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("hostsim-shard-" + std::to_string(getpid()) + "-" + name);
}

// Each part's document in a file of its own, as the jobs of a CI matrix keep them.
std::vector<std::string> Parts(std::vector<std::string> arguments, std::size_t count, const std::string& name) {
  std::vector<std::string> files;
  const std::string plugin = arguments.back();
  arguments.pop_back();
  for (std::size_t i = 1; i <= count; ++i) {
    std::vector<std::string> part = arguments;
    part.insert(part.end(), {"--shard", std::to_string(i) + "/" + std::to_string(count), plugin});
    const ChildResult run = Hostsim(part);
    EXPECT_TRUE(run.exitStatus == 0 || run.exitStatus == 1) << run.standardError;
    files.push_back(Scratch(name + std::to_string(i) + ".json").string());
    std::ofstream(files.back(), std::ios::binary) << run.standardOutput;
  }
  return files;
}

struct MergeCase {
  std::string description;
  std::vector<std::string> arguments;  // the unsharded run
  std::string section;                 // "sweep", "fuzz" or "matrix"
  friend void PrintTo(const MergeCase& c, std::ostream* out) { *out << c.description; }
};

class ShardsMerged : public testing::TestWithParam<MergeCase> {};

TEST_P(ShardsMerged, AreTheUnshardedRun) {
  const MergeCase& c = GetParam();
  const ChildResult whole = Hostsim(c.arguments);
  ASSERT_TRUE(whole.exitStatus == 0 || whole.exitStatus == 1) << whole.standardError;
  const json expected = json::parse(whole.standardOutput);
  std::vector<std::string> files = Parts(c.arguments, 3, c.description);
  // Each part holds only its own runs.
  std::size_t partRuns = 0;
  for (const std::string& file : files) {
    std::ifstream in(file);
    const json part = json::parse(in);
    EXPECT_EQ(part["shard"]["count"], 3);
    partRuns += c.section == "sweep"  ? part["sweep"]["runs"].get<std::size_t>()
                : c.section == "fuzz" ? part["fuzz"]["members"].size()
                                      : part["matrix"].size();
  }
  EXPECT_EQ(partRuns, c.section == "sweep"  ? expected["sweep"]["runs"].get<std::size_t>()
                      : c.section == "fuzz" ? expected["fuzz"]["members"].size()
                                            : expected["matrix"].size());
  const std::filesystem::path junit = Scratch(c.description + ".xml");
  const ChildResult merged = Hostsim({"merge", "--junit", junit.string(), files[2], files[0], files[1]});
  EXPECT_EQ(merged.exitStatus, whole.exitStatus) << merged.standardError;
  EXPECT_EQ(WithoutTimes(json::parse(merged.standardOutput, nullptr, false)), WithoutTimes(expected));
  EXPECT_TRUE(std::filesystem::file_size(junit) > 0);
  for (const std::string& file : files) std::filesystem::remove(file);
  std::filesystem::remove(junit);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShardsMerged,
    testing::ValuesIn(std::vector<MergeCase>{
        {"OurPluginsSweep",
         {"--json", "--sweep", "--ways", "all", "--call", "NSCalendarZVK.dateFromComponents(nil)", "--call",
          "NSTimeZoneZVK.Name", DORVANE_PLUGIN},
         "sweep"},
        {"ASweepWithFindings",
         {"--json", "--sweep", "--ways", "all", "--env", "PLANTED=lose,twice", "--call", "Planted.Raise",
          PLANTED_FAULTS},
         "sweep"},
        {"OurPluginsSeededFuzz", {"--json", "--fuzz", "20", "--seed", "11", DORVANE_PLUGIN}, "fuzz"},
        {"OurPluginsVersionSearch", {"--json", "--matrix", DORVANE_PLUGIN}, "matrix"},
        {"AFuzzWithFindings",
         {"--json", "--fuzz", "10", "--seed", "2", "--fuzz-member", "Faulty.Leak", "--fuzz-member", "Faulty.Crash",
          "--fuzz-member", "Faulty.Drift", "--fuzz-member", "Faulty.GiveBack", FAULTY_PLUGIN},
         "fuzz"},
    }),
    [](const auto& test) { return test.param.description; });

// The merged fuzz folds its members as the run does: their findings in the
// members' order (each part's k-th member after the others' (k-1)-th), a
// "member: line" for one that could not be fuzzed.
TEST(Merge, FoldsTheFuzzedMembersFindingsAndFailures) {
  auto part = [](int index, const json& members) {
    return json{{"schemaVersion", 1},
                {"plugin", "libp.so"},
                {"shard", {{"index", index}, {"count", 2}}},
                {"fuzz", {{"seed", 1}, {"callsPerMember", 5}, {"members", members}}}};
  };
  const json leak = {{"kind", "leaked-handle"}, {"member", "C.a"}};
  const json crash = {{"kind", "crash"}, {"member", "C.c"}};
  const json first = json::array({json{{"member", "C.a"}, {"findings", json::array({leak})}},
                                  json{{"member", "C.c"}, {"findings", json::array({crash})}}});
  const json second = json::array(
      {json{{"member", "C.b"}, {"findings", json::array()}, {"failure", "the plug-in could not be loaded"}}});
  auto merged = MergeDocuments({part(2, second), part(1, first)}, {"two.json", "one.json"});
  ASSERT_TRUE(std::holds_alternative<json>(merged)) << std::get<std::string>(merged);
  json& fuzz = std::get<json>(merged)["fuzz"];
  EXPECT_EQ(fuzz["members"].size(), 3u);
  EXPECT_EQ(fuzz["members"][1]["member"], "C.b");
  EXPECT_EQ(fuzz["findings"], json::array({leak, crash}));
  EXPECT_EQ(fuzz["failures"], json::array({"C.b: the plug-in could not be loaded"}));
}

TEST(Merge, RefusesPartsThatAreNotOneRunsInOneLine) {
  std::vector<std::string> sweep = Parts({"--json", "--sweep", "--call", "Planted.Raise", PLANTED_FAULTS}, 2, "s");
  std::vector<std::string> other =
      Parts({"--json", "--sweep", "--call", "Planted.Raise", PLANTED_FAULTS}, 3, "o");
  const std::string unsharded = Scratch("plain.json").string();
  std::ofstream(unsharded) << Hostsim({"--json", "--sweep", PLANTED_FAULTS}).standardOutput;
  struct Refused {
    std::vector<std::string> arguments;
    std::string line;
  };
  const std::vector<Refused> cases = {
      {{"merge", sweep[0]}, "hostsim: part 2 of 2 is missing\n"},
      {{"merge", sweep[0], sweep[0], sweep[1]}, "hostsim: \"" + sweep[0] + "\": part 1 is given twice\n"},
      {{"merge", sweep[0], other[1]},
       "hostsim: \"" + other[1] + "\": part 2 of 3 of a sweep, not of the sweep in 2 parts the first names\n"},
      {{"merge", unsharded},
       "hostsim: \"" + unsharded + "\": not a part of a --sweep, --fuzz or --matrix run with --shard\n"},
      {{"merge", "/no/such.json"}, "hostsim: \"/no/such.json\": cannot read the file\n"},
      {{"merge"}, "hostsim: PART is required (see hostsim merge --help)\n"},
      {{"--sweep", "--shard", "4/3", PLANTED_FAULTS},
       "hostsim: --shard: \"4/3\" is not I/N with N from 1 to 1000 and I from 1 to N\n"},
      {{"--shard", "1/2", PLANTED_FAULTS}, "hostsim: --shard needs --sweep, --fuzz or --matrix\n"},
      {{"--lint", "--shard", "1/2", PLANTED_FAULTS}, "hostsim: --shard needs --sweep, --fuzz or --matrix\n"},
      {{"--matrix", "--versions", "2019.01", "--shard", "1/2", PLANTED_FAULTS},
       "hostsim: --shard of --matrix parts the search: give no --versions\n"},
  };
  for (const Refused& c : cases) {
    const ChildResult run = Hostsim(c.arguments);
    EXPECT_EQ(run.exitStatus, 2) << c.line;
    EXPECT_EQ(run.standardOutput, "") << c.line;
    EXPECT_EQ(run.standardError, c.line);
  }
  for (const auto* files : {&sweep, &other}) {
    for (const std::string& file : *files) std::filesystem::remove(file);
  }
  std::filesystem::remove(unsharded);
}

}  // namespace
}  // namespace hostsim::cli
