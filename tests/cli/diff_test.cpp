// hostsim diff: a plug-in's build against its next, with one member removed
// and one declaration changed, names both with the host versions where they
// are seen and exits 9; the same build against itself shows nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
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
