// What a run reached: the class of each argument, and for real runs the
// members no call made, the entries resolved and never called, each path's
// entries with the ways the sweep failed them, each fuzzed member's argument
// classes and kinds of answer; in the JSON and as JUnit properties.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/cli/results/coverage.h"
#include "tests/support/hostsim_tool.h"

namespace hostsim::cli {
namespace {

using hostsim::support::Contains;
using hostsim::support::Hostsim;
using nlohmann::json;

TEST(Coverage, EachArgumentHasItsClass) {
  const std::pair<const char*, const char*> cases[] = {
      {"nil", "nil"},
      {"True", "boolean"},
      {"0", "zero"},
      {"-3", "negative"},
      {"7", "positive"},
      {"4294967295", "8, 16 or 32-bit edge"},
      {"-9223372036854775808", "64-bit limit"},
      {"-nan", "NaN"},
      {"-inf", "infinity"},
      {"4.9406564584124654e-324", "extreme"},
      {"1.5", "finite"},
      {"\"\"", "empty text"},
      {"\"Europe/Paris\"", "text"},
      {"x\"C3A9\"", "text"},
      {"x\"FF\"", "malformed UTF-8"},
      {"x\"EDA080\"", "malformed UTF-8"},
      {"x\"410042\"", "text with NUL"},
      {"x\"00D8\" as UTF-16", "text in UTF-16"},
      {"x\"\" as UTF-16", "empty text in UTF-16"},
      {"new NSTimeZoneZVK", "object of NSTimeZoneZVK"},
  };
  for (const auto& [literal, expected] : cases) EXPECT_EQ(ArgumentClass(literal), expected) << literal;
}

// The careful C-style plug-in looks up REALConvertString at load and calls it
// only in Convert: a sweep of Raise alone never reaches either.
TEST(Coverage, ASweepSaysWhatNoPathReached) {
  ChildResult run = Hostsim({"--json", "--sweep", "--call", "CStyle.Raise", C_STYLE_PLUGIN});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  const json coverage = json::parse(run.standardOutput)["sweep"]["coverage"];
  EXPECT_EQ(coverage["membersNotCalled"], json({"CStyle.Convert"}));
  EXPECT_EQ(coverage["entriesNotCalled"], json({"REALConvertString"}));
  ASSERT_EQ(coverage["paths"].size(), 2u);
  EXPECT_EQ(coverage["paths"][1]["path"], "CStyle.Raise");
  const json raiseEntries = coverage["paths"][1]["entries"];
  const json expected = {{"entry", "PluginNewInstance"}, {"calls", 1}, {"waysFailed", {"empty", "missing"}}};
  EXPECT_EQ(raiseEntries[0], expected) << raiseEntries;
  EXPECT_EQ(CoverageJson(CoverageFromJson(coverage)), coverage);  // read back as it was written
}

TEST(Coverage, AFuzzSaysWhatEachParameterGotAndWhatCameBack) {
  ChildResult run = Hostsim({"--json", "--fuzz", "30", "--fuzz-member", "NSCalendarZVK.componentsInTimeZone#2",
                             "--fuzz-member", "NSTimeZoneZVK.Name", DORVANE_PLUGIN});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  const json coverage = json::parse(run.standardOutput)["fuzz"]["coverage"];
  ASSERT_EQ(coverage["members"].size(), 2u);
  const json& components = coverage["members"][0];
  EXPECT_EQ(components["arguments"], json::array({json::array({"nil", "object of NSTimeZoneZVK"}),
                                                 json::array({"nil", "object of DateTime"})}));
  std::size_t answered = 0;
  for (const auto& [kind, count] : components["answers"].items()) answered += count.get<std::size_t>();
  EXPECT_EQ(answered, 30u);
  EXPECT_TRUE(components["answers"].contains("raised NilObjectException")) << components;
  EXPECT_EQ(coverage["members"][1]["answers"], json({{"String", 30}}));
  EXPECT_EQ(coverage["membersNotCalled"].size(), 82u);
  EXPECT_FALSE(coverage.contains("entriesNotCalled"));
}

TEST(Coverage, IsInTheTextAndTheJUnitProperties) {
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("hostsim-coverage-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                             "-" + std::to_string(reinterpret_cast<std::uintptr_t>(&file)) + ".xml"))
                               .string();
  ChildResult run = Hostsim({"--sweep", "--junit", file, "--call", "CStyle.Raise", C_STYLE_PLUGIN});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  // One line of what was missed, after the summary; the whole of it with --verbose.
  EXPECT_TRUE(Contains(run.standardOutput, "Reached: 1 member no call made, 1 entry resolved and never called"))
      << run.standardOutput;
  ChildResult verbose = Hostsim({"--sweep", "--verbose", "--call", "CStyle.Raise", C_STYLE_PLUGIN});
  EXPECT_TRUE(Contains(verbose.standardOutput, "Reached:\n  members no call made: (1) CStyle.Convert\n"
                                               "  entries resolved and never called: REALConvertString\n"))
      << verbose.standardOutput;
  std::stringstream xml;
  xml << std::ifstream(file).rdbuf();
  std::filesystem::remove(file);
  EXPECT_TRUE(Contains(xml.str(), "<property name=\"coverage.members-not-called\" value=\"CStyle.Convert\"/>"))
      << xml.str();
  EXPECT_TRUE(Contains(xml.str(), "<property name=\"coverage.path.CStyle.Raise.PluginNewInstance\" value=\"1 calls; "
                                  "failed: empty, missing\"/>"))
      << xml.str();
}

}  // namespace
}  // namespace hostsim::cli
