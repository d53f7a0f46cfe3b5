// --baseline end to end: identities that outlast host calls added elsewhere,
// only what is new failing the run, what is gone shown as fixed, in the text,
// the JSON and the JUnit report; and the files it refuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/cli/supervision/child_process.h"
#include "tests/support/hostsim_tool.h"
#include "tests/support/text_lines.h"

namespace hostsim::cli {
namespace {

using hostsim::support::Contains;
using hostsim::support::Hostsim;
using nlohmann::json;

std::filesystem::path Scratch(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("hostsim-baseline-" + std::to_string(getpid()) + "-" + name);
}

std::string Written(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
  return file.string();
}

std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

json Document(const ChildResult& run) {
  json document = json::parse(run.standardOutput, nullptr, false);
  EXPECT_TRUE(document.is_object()) << run.standardOutput << run.standardError;
  return document;
}

// The sweep of Planted.Raise with these faults planted, as JSON.
ChildResult PlantedSweep(const std::string& planted, const std::vector<std::string>& more = {}) {
  std::vector<std::string> arguments = {"--json", "--sweep", "--env", "PLANTED=" + planted, "--call", "Planted.Raise"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  arguments.push_back(PLANTED_FAULTS);
  return Hostsim(arguments);
}

std::set<std::string> Identities(const json& findings, const std::string& mark = "") {
  std::set<std::string> identities;
  for (const json& finding : findings) {
    if (mark.empty() || finding.value("baseline", "") == mark) identities.insert(finding["identity"]);
  }
  return identities;
}

// Two host calls more before the fault move every position and no identity.
TEST(Identity, OutlastsHostCallsAddedBeforeTheFault) {
  const json before = Document(PlantedSweep("lose"))["sweep"]["findings"];
  const json after = Document(PlantedSweep("lose,extra"))["sweep"]["findings"];
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(before.size(), after.size()) << after.dump(2);
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i]["position"].get<std::size_t>(), before[i]["position"].get<std::size_t>() + 2) << after[i];
    EXPECT_EQ(after[i]["identity"], before[i]["identity"]);
    EXPECT_EQ(after[i]["entryCall"], 1) << after[i];
  }
  EXPECT_EQ(Identities(before), std::set<std::string>(
                                    {"sweep:lost-exception:Planted.Raise:look-up of REALSetPropValueInteger#1:missing",
                                     "sweep:lost-exception:Planted.Raise:REALSetPropValueInteger#1:missing"}));
}

// The baseline holds a lost exception; the new build releases twice as well and makes
// two host calls more: only the twice-released string fails it. Without the faults, the lost
// exception is fixed.
TEST(Baseline, OnlyTheNewFindingFailsAndTheGoneOneIsFixed) {
  const ChildResult old = PlantedSweep("lose");
  ASSERT_EQ(old.exitStatus, 1) << old.standardError;
  const std::string baseline = Written(Scratch("old.json"), old.standardOutput);
  const std::set<std::string> oldIdentities = Identities(Document(old)["sweep"]["findings"]);

  const std::filesystem::path junit = Scratch("new.xml");
  const ChildResult fresh = PlantedSweep("lose,twice,extra", {"--baseline", baseline, "--junit", junit.string()});
  EXPECT_EQ(fresh.exitStatus, 1) << fresh.standardError;
  const json document = Document(fresh);
  const json& findings = document["sweep"]["findings"];
  EXPECT_EQ(Identities(findings, "known"), oldIdentities);
  const std::set<std::string> added = Identities(findings, "new");
  ASSERT_FALSE(added.empty());
  for (const std::string& identity : added) EXPECT_TRUE(identity.starts_with("sweep:released-twice:")) << identity;
  for (const json& finding : findings) {  // a new finding replays as any finding does
    if (finding.value("baseline", "") != "new") continue;
    const ChildResult replay = Hostsim(finding["replayArguments"]);
    EXPECT_NE(replay.exitStatus, 0) << finding["replay"];
    EXPECT_TRUE(Contains(replay.standardOutput, "released")) << finding["replay"] << replay.standardOutput;
    break;
  }
  EXPECT_EQ(document["baseline"]["new"], added.size());
  EXPECT_EQ(document["baseline"]["known"], oldIdentities.size());
  EXPECT_TRUE(document["baseline"]["fixed"].empty());
  const std::string xml = Read(junit);
  EXPECT_TRUE(Contains(xml, "failures=\"" + std::to_string(added.size()) + "\"")) << xml;
  EXPECT_TRUE(Contains(xml, "[known]")) << xml;

  // The same run known in full passes; the text marks each finding known.
  const ChildResult same = Hostsim({"--sweep", "--env", "PLANTED=lose,extra", "--call", "Planted.Raise", "--baseline",
                                    baseline, PLANTED_FAULTS});
  EXPECT_EQ(same.exitStatus, 0) << same.standardOutput << same.standardError;
  EXPECT_TRUE(Contains(same.standardOutput, "missing (REALSetPropValueInteger)")) << same.standardOutput;
  EXPECT_TRUE(Contains(same.standardOutput, "  [known]\n")) << same.standardOutput;
  EXPECT_TRUE(Contains(same.standardOutput, ": 0 new, 2 known, 0 fixed\n")) << same.standardOutput;
  // What fails nothing is not shown with --only-failed.
  const ChildResult onlyFailed = Hostsim({"--sweep", "--env", "PLANTED=lose,twice", "--call", "Planted.Raise",
                                          "--baseline", baseline, "--only-failed", PLANTED_FAULTS});
  EXPECT_EQ(onlyFailed.exitStatus, 1);
  EXPECT_TRUE(Contains(onlyFailed.standardOutput, "  [new]\n")) << onlyFailed.standardOutput;
  EXPECT_FALSE(Contains(onlyFailed.standardOutput, "[known]")) << onlyFailed.standardOutput;

  const ChildResult mended = PlantedSweep("extra", {"--baseline", baseline, "--junit", junit.string()});
  EXPECT_EQ(mended.exitStatus, 0) << mended.standardError;
  const json fixed = Document(mended)["baseline"]["fixed"];
  std::set<std::string> fixedIdentities;
  for (const json& gone : fixed) {
    fixedIdentities.insert(gone["identity"].get<std::string>());
    EXPECT_TRUE(gone["line"].get<std::string>().starts_with("lost-exception in Planted.Raise at ")) << gone;
  }
  EXPECT_EQ(fixedIdentities, oldIdentities);
  EXPECT_TRUE(Contains(Read(junit), "name=\"fixed: lost-exception in Planted.Raise")) << Read(junit);
  std::filesystem::remove(baseline);
  std::filesystem::remove(junit);
}

// Our plug-in's sweep against its own: nothing new, nothing fixed.
TEST(Baseline, OfOurPluginsSweepKnowsAllOfItsNextSweep) {
  const std::vector<std::string> sweep = {"--json", "--sweep", "--ways", "all", "--call", "NSTimeZoneZVK.Name"};
  std::vector<std::string> arguments = sweep;
  arguments.push_back(DORVANE_PLUGIN);
  const ChildResult old = Hostsim(arguments);
  ASSERT_TRUE(old.exitStatus == 0 || old.exitStatus == 1) << old.standardError;
  const std::string baseline = Written(Scratch("ours.json"), old.standardOutput);
  arguments.insert(arguments.end() - 1, {"--baseline", baseline});
  const ChildResult again = Hostsim(arguments);
  EXPECT_EQ(again.exitStatus, 0) << again.standardError;
  const json document = Document(again);
  EXPECT_EQ(document["baseline"]["new"], 0);
  EXPECT_EQ(document["baseline"]["known"], Identities(Document(old)["sweep"]["findings"]).size());
  EXPECT_TRUE(document["baseline"]["fixed"].empty());
  std::filesystem::remove(baseline);
}

// A fuzz finding is known by its kind and member.
TEST(Baseline, KnowsAFuzzFindingByItsMember) {
  const std::vector<std::string> fuzz = {"--json", "--fuzz", "20", "--seed", "3", "--fuzz-member", "Faulty.Leak"};
  std::vector<std::string> arguments = fuzz;
  arguments.push_back(FAULTY_PLUGIN);
  const ChildResult old = Hostsim(arguments);
  ASSERT_EQ(old.exitStatus, 1) << old.standardOutput << old.standardError;
  const json oldFindings = Document(old)["fuzz"]["findings"];
  EXPECT_EQ(oldFindings[0]["identity"], "fuzz:leaked-handle:Faulty.Leak") << oldFindings;
  const std::string baseline = Written(Scratch("fuzz.json"), old.standardOutput);
  arguments = fuzz;
  arguments[4] = "9";  // another seed: other calls, the same finding
  arguments.insert(arguments.end(), {"--baseline", baseline, FAULTY_PLUGIN});
  const ChildResult again = Hostsim(arguments);
  EXPECT_EQ(again.exitStatus, 0) << again.standardOutput << again.standardError;
  EXPECT_EQ(Identities(Document(again)["fuzz"]["findings"], "known"), Identities(oldFindings));
  std::filesystem::remove(baseline);
}

// A lint line is known by its text: the errors known pass the run, and the
// warning that --known-type answers is fixed.
TEST(Baseline, PassesKnownLintErrorsAndShowsAnAnsweredWarningFixed) {
  const ChildResult old = Hostsim({"--json", "--lint", "--versions", "2019.01", BAD_DECLARATIONS_PLUGIN});
  ASSERT_EQ(old.exitStatus, 1) << old.standardError;
  const std::string baseline = Written(Scratch("lint.json"), old.standardOutput);
  const std::filesystem::path junit = Scratch("lint.xml");
  const ChildResult again = Hostsim({"--lint", "--versions", "2019.01,2024.01", "--known-type", "NSWidgetZVK",
                                     "--baseline", baseline, "--junit", junit.string(), BAD_DECLARATIONS_PLUGIN});
  EXPECT_EQ(again.exitStatus, 0) << again.standardOutput << again.standardError;
  EXPECT_TRUE(Contains(again.standardOutput, "at every version  [known]\n")) << again.standardOutput;
  EXPECT_TRUE(Contains(again.standardOutput, " fixed\n  fixed  Warning: Declared.Owner(of as Integer) as NSWidgetZVK"))
      << again.standardOutput;
  const std::string xml = Read(junit);
  EXPECT_TRUE(Contains(xml, "failures=\"0\"")) << xml;
  EXPECT_FALSE(Contains(xml, "<failure")) << xml;
  // Without the baseline the same errors fail it.
  EXPECT_EQ(Hostsim({"--lint", "--versions", "2019.01", BAD_DECLARATIONS_PLUGIN}).exitStatus, 1);
  std::filesystem::remove(baseline);
  std::filesystem::remove(junit);
}

struct RefusedCase {
  std::string description;
  std::string contents;  // of the baseline file; "-" for none
  std::string line;      // what standard error says
  friend void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.description; }
};

class BaselineRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(BaselineRefused, InOneLineWithNothingDone) {
  const RefusedCase& c = GetParam();
  const std::filesystem::path file = Scratch(c.description + ".json");
  if (c.contents != "-") Written(file, c.contents);
  const ChildResult run = Hostsim({"--sweep", "--baseline", file.string(), PLANTED_FAULTS});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(run.standardError, "hostsim: --baseline \"" + file.string() + "\": " + c.line + "\n");
  std::filesystem::remove(file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BaselineRefused,
    testing::ValuesIn(std::vector<RefusedCase>{
        {"Missing", "-", "cannot read the file"},
        {"NotJson", "{\"sweep\": ", "not a hostsim --json document"},
        {"NotHostsims", "{\"sweep\": {}}", "not a hostsim --json document"},
        {"AListing", "{\"schemaVersion\": 4, \"classes\": []}",
         "the document holds no --sweep, --fuzz, --lint or --matrix results"},
    }),
    [](const auto& test) { return test.param.description; });

}  // namespace
}  // namespace hostsim::cli
