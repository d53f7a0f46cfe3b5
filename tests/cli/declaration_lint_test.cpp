// The lint reads declarations as the host's compiler does: types it cannot
// resolve, members that repeat a signature and defaults that are no literal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/cli/supervision/child_process.h"
#include "tests/support/hostsim_tool.h"
#include "tests/support/text_lines.h"

namespace hostsim::cli {
namespace {

using hostsim::support::Contains;
using hostsim::support::Lines;

using hostsim::support::Hostsim;

// A type that is a near miss of a host type is an error; a name of no type
// of the host is a class another plug-in may register: a warning that says
// how to name it. The host language's own scalar types are no finding.
TEST(DeclarationLint, NamesEachDeclarationTheHostCannotCompile) {
  ChildResult run = Hostsim({"--lint", BAD_DECLARATIONS_PLUGIN});
  EXPECT_EQ(run.exitStatus, 1) << run.standardError;
  std::vector<std::string> expected = {
      "Error: Declared.Count as Integr: the result type Integr is not a host type; did you mean Integer? (host)",
      "Error: Declared.scale(by as integer) as Integer repeats the signature of an earlier member (host)",
      "Error: Declared.Shift(by as Integer = one) as Integer: the default one of by is not a literal (host)",
      "Warning: Declared.Owner(of as Integer) as NSWidgetZVK: the result type NSWidgetZVK is no class this plug-in "
      "registers; if another plug-in registers it, say so with --known-type NSWidgetZVK (host)",
      "Error: Declared.Near(of as Strng) as Int8: the parameter of's type Strng is not a host type; did you mean "
      "String? (host)",
  };
  std::vector<std::string> found;
  for (const std::string& line : Lines(run.standardOutput)) {
    if (line.starts_with("Error: ") || line.starts_with("Warning: ")) {
      found.push_back(line.substr(0, line.find(" (host)") + 7));
    }
  }
  EXPECT_EQ(found, expected) << run.standardOutput;
}

TEST(DeclarationLint, TakesTheClassesOfOtherPluginsAsKnown) {
  ChildResult unknown = Hostsim({"--lint", DORVANE_PLUGIN});
  EXPECT_EQ(unknown.exitStatus, 0) << unknown.standardOutput;  // a warning fails no lint
  EXPECT_TRUE(Contains(unknown.standardOutput, "Warning: NSCalendarZVK.locale as NSLocaleZVK: the result type "
                                               "NSLocaleZVK is no class this plug-in registers; if another plug-in "
                                               "registers it, say so with --known-type NSLocaleZVK (host)"))
      << unknown.standardOutput;
  EXPECT_FALSE(Contains(unknown.standardOutput, "Error:")) << unknown.standardOutput;

  ChildResult known = Hostsim({"--lint", "--known-type", "NSLocaleZVK", DORVANE_PLUGIN});
  EXPECT_EQ(known.exitStatus, 0) << known.standardOutput;
  EXPECT_FALSE(Contains(known.standardOutput, "NSLocaleZVK")) << known.standardOutput;
}

// The host refuses a class registered once REALPluginMain has returned; the
// text of a --call shows that check as the JSON does.
TEST(DeclarationLint, AClassRegisteredDuringACallIsShownWithTheCall) {
  ChildResult run = Hostsim({"--call", "Declared.RegisterLate", BAD_DECLARATIONS_PLUGIN});
  EXPECT_EQ(run.standardOutput,
            "Declared.RegisterLate -> done\n"
            "Host checks during the calls (1)\n"
            "  Error: Late was registered after REALPluginMain returned, which the host refuses (host)\n")
      << run.standardError;
  ChildResult plain = Hostsim({"--call", "Declared.Peer(1)", BAD_DECLARATIONS_PLUGIN});
  EXPECT_EQ(plain.standardOutput, "Declared.Peer(1) -> nil (Declared)\n");  // the load's checks are the listing's
}

// An entry the plug-in looks up that hostsim does not play got null: the
// report names it in the JSON, the listing and the lint, as a note that
// fails nothing.
TEST(DeclarationLint, NamesTheEntriesHostsimDoesNotPlay) {
  const std::string note = "Note: the plug-in looked up \"REALGetPropValueInteger\", an entry hostsim does not "
                           "play: it got null, so what the plug-in does with that entry is not exercised (host)";
  ChildResult document = Hostsim({"--json", BAD_DECLARATIONS_PLUGIN});
  nlohmann::json report = nlohmann::json::parse(document.standardOutput);
  EXPECT_EQ(report["unplayedEntries"], nlohmann::json::array({"REALGetPropValueInteger"}));
  EXPECT_TRUE(Contains(Hostsim({BAD_DECLARATIONS_PLUGIN}).standardOutput, "  " + note + "\n"));
  EXPECT_TRUE(Contains(Hostsim({"--lint", BAD_DECLARATIONS_PLUGIN}).standardOutput, note));

  ChildResult ours = Hostsim({"--json", "--env", "ZVKDEBUG=1", DORVANE_PLUGIN});  // every entry it asks for is played
  EXPECT_EQ(nlohmann::json::parse(ours.standardOutput)["unplayedEntries"], nlohmann::json::array());
}

}  // namespace
}  // namespace hostsim::cli
