// hostsim diff: a plug-in's build against its next, with one member removed
// and one declaration changed, names both with the host versions where they
// are seen and exits 9; the same build against itself shows nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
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

std::string Saved(const std::string& name, const std::vector<std::string>& arguments) {
  const ChildResult run = Hostsim(arguments);
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  const std::string file =
      (std::filesystem::temp_directory_path() / ("hostsim-diff-" + std::to_string(getpid()) + "-" + name)).string();
  std::ofstream(file, std::ios::binary) << run.standardOutput;
  return file;
}

TEST(Diff, NamesTheRemovedMemberAndTheChangedDeclarationWithTheirVersions) {
  const std::string versions = "none,2019.01,2024.01";
  const std::string old = Saved("old.json", {"--json", "--matrix", "--versions", versions, FAULTY_PLUGIN});
  const std::string next = Saved("next.json", {"--json", "--matrix", "--versions", versions, FAULTY_PLUGIN_NEXT});
  const ChildResult diff = Hostsim({"diff", "--json", old, next});
  EXPECT_EQ(diff.exitStatus, 9) << diff.standardError;
  const json differences = json::parse(diff.standardOutput)["diff"]["differences"];
  const json expected = {
      {{"change", "changed"}, {"what", "method"}, {"name", "Faulty.Convert"},
       {"old", "Convert(text as String) as Integer"}, {"new", "Convert(text as String, base as Integer) as Integer"},
       {"versions", {"none", "2019.01", "2024.01"}}, {"gone", true}},
      {{"change", "removed"}, {"what", "method"}, {"name", "Faulty.Drift"}, {"old", "Drift(n as Integer) as Integer"},
       {"new", nullptr}, {"versions", {"none", "2019.01", "2024.01"}}, {"gone", true}},
  };
  EXPECT_EQ(differences, expected) << differences.dump(2);

  const ChildResult text = Hostsim({"diff", old, next});
  EXPECT_EQ(text.exitStatus, 9);
  EXPECT_TRUE(Contains(text.standardOutput, "  gone  removed method Faulty.Drift: Drift(n as Integer) as Integer  "
                                            "(at none, 2019.01, 2024.01)\n"))
      << text.standardOutput;
  // The other way round adds Drift, and the declaration changed back is changed all the same.
  const ChildResult back = Hostsim({"diff", next, old});
  EXPECT_EQ(back.exitStatus, 9) << back.standardOutput;
  const ChildResult same = Hostsim({"diff", old, old});
  EXPECT_EQ(same.exitStatus, 0);
  EXPECT_TRUE(Contains(same.standardOutput, ": 0 differences, 0 of")) << same.standardOutput;
  // A listing is the one version it was made at.
  const std::string listing = Saved("listing.json", {"--json", "--host-version", "2019.01", FAULTY_PLUGIN_NEXT});
  const ChildResult atOne = Hostsim({"diff", "--json", old, listing});
  EXPECT_EQ(atOne.exitStatus, 9);
  EXPECT_EQ(json::parse(atOne.standardOutput)["diff"]["differences"][0]["versions"], json({"2019.01"}));
  const std::string otherListing = Saved("listing2.json", {"--json", FAULTY_PLUGIN});
  const ChildResult listings = Hostsim({"diff", "--json", otherListing, listing});
  EXPECT_EQ(listings.exitStatus, 9);
  EXPECT_EQ(json::parse(listings.standardOutput)["diff"]["differences"].size(), 2u) << listings.standardOutput;
  std::filesystem::remove(otherListing);
  for (const std::string& file : {old, next, listing}) std::filesystem::remove(file);
}

// Our plug-in against a build of it with one member gone and one declaration
// changed (its matrix document, edited as that build would show): both are
// named, at exactly the host versions whose interval has that member.
TEST(Diff, OurPluginAgainstABuildWithAMemberGoneAndADeclarationChanged) {
  const std::string old = Saved("ours.json", {"--json", "--matrix", DORVANE_PLUGIN});
  json next;
  std::ifstream(old) >> next;
  const std::string copy = "copy as NSTimeZoneZVK";
  const std::string compare = "isEqualToTimeZone(timeZone as NSTimeZoneZVK) as boolean";
  const std::string compared = "isEqualToTimeZone(timeZone as NSTimeZoneZVK, exactly as boolean) as boolean";
  json seenAt = json::array();  // the intervals that have NSTimeZoneZVK.copy
  for (json& row : next["matrix"]) {
    if (!row["report"].is_object()) continue;
    for (json& registered : row["report"]["classes"]) {
      if (registered["name"] != "NSTimeZoneZVK") continue;
      json& methods = registered["methods"];
      for (std::size_t i = methods.size(); i-- > 0;) {
        if (methods[i]["declaration"] == copy) {
          methods.erase(i);
          // An interval as the diff names it: "2013.0 up to 2013.03", "2020.02 on", "none".
          const std::string version = row["version"];
          const bool single = version == "none" || version == "nan";
          seenAt.push_back(single                  ? version
                           : row["below"].is_string() ? version + " up to " + row["below"].get<std::string>()
                                                       : version + " on");
        } else if (methods[i]["declaration"] == compare) {
          methods[i]["declaration"] = compared;
        }
      }
    }
  }
  ASSERT_FALSE(seenAt.empty()) << "no interval of our plug-in registers " << copy;
  const std::string nextFile = old + ".next";
  std::ofstream(nextFile, std::ios::binary) << next.dump();
  const ChildResult diff = Hostsim({"diff", "--json", old, nextFile});
  EXPECT_EQ(diff.exitStatus, 9) << diff.standardError;
  const json differences = json::parse(diff.standardOutput)["diff"]["differences"];
  ASSERT_EQ(differences.size(), 2u) << differences.dump(2);
  std::map<std::string, json> byChange;
  for (const json& difference : differences) byChange[difference["change"].get<std::string>()] = difference;
  EXPECT_EQ(byChange["removed"]["name"], "NSTimeZoneZVK.copy") << differences.dump(2);
  EXPECT_EQ(byChange["removed"]["versions"], seenAt) << differences.dump(2);
  EXPECT_EQ(byChange["changed"]["name"], "NSTimeZoneZVK.isEqualToTimeZone") << differences.dump(2);
  EXPECT_EQ(byChange["changed"]["new"], compared) << differences.dump(2);
  EXPECT_EQ(byChange["changed"]["versions"], seenAt) << differences.dump(2);
  std::filesystem::remove(old);
  std::filesystem::remove(nextFile);
}

TEST(Diff, RefusesWhatIsNoDocumentInOneLine) {
  const std::string sweep = Saved("sweep.json", {"--json", "--sweep", FAULTY_PLUGIN});
  struct Refused {
    std::vector<std::string> arguments;
    std::string line;
  };
  const std::vector<Refused> cases = {
      {{"diff", "/no/old.json", sweep}, "hostsim: \"/no/old.json\": cannot read the file\n"},
      {{"diff", sweep, sweep}, "hostsim: not a --matrix --json document or a --json listing\n"},
      {{"diff", sweep}, "hostsim: NEW is required (see hostsim diff --help)\n"},
  };
  for (const Refused& c : cases) {
    const ChildResult run = Hostsim(c.arguments);
    EXPECT_EQ(run.exitStatus, 2) << c.line;
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(run.standardError, c.line);
  }
  std::filesystem::remove(sweep);
  for (const char* subcommand : {"diff", "merge"}) {  // each sub-command has its own help
    const ChildResult help = Hostsim({subcommand, "--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_TRUE(Contains(help.standardOutput, std::string("Usage: hostsim ") + subcommand + " [OPTIONS]"))
        << help.standardOutput;
    EXPECT_TRUE(Contains(help.standardOutput, "\n  9  hostsim diff: ")) << help.standardOutput;
  }
}

}  // namespace
}  // namespace hostsim::cli
