// The lint reads declarations as the host's compiler does: types it cannot
// resolve, members that repeat a signature and defaults that are no literal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostsim/cli/child_process.h"
#include "tests/support/hostsim_tool.h"
#include "tests/support/text_lines.h"

namespace hostsim::cli {
namespace {

using hostsim::support::Contains;
using hostsim::support::Lines;

using hostsim::support::Hostsim;

TEST(DeclarationLint, NamesEachDeclarationTheHostCannotCompile) {
  ChildResult run = Hostsim({"--lint", BAD_DECLARATIONS_PLUGIN});
  EXPECT_EQ(run.exitStatus, 1) << run.standardError;
  std::vector<std::string> expected = {
      "Error: Declared.Count as Integr: the result type Integr is neither a host type nor a registered class (host)",
      "Error: Declared.scale(by as integer) as Integer repeats the signature of an earlier member (host)",
      "Error: Declared.Shift(by as Integer = one) as Integer: the default one of by is not a literal (host)",
      "Error: Declared.Owner(of as Integer) as NSWidgetZVK: the result type NSWidgetZVK is neither a host type "
      "nor a registered class (host)",
  };
  std::vector<std::string> found;
  for (const std::string& line : Lines(run.standardOutput)) {
    if (line.starts_with("Error: ")) found.push_back(line.substr(0, line.find(" (host)") + 7));
  }
  EXPECT_EQ(found, expected) << run.standardOutput;
}

TEST(DeclarationLint, TakesTheClassesOfOtherPluginsAsKnown) {
  ChildResult unknown = Hostsim({"--lint", DORVANE_PLUGIN});
  EXPECT_EQ(unknown.exitStatus, 1);
  EXPECT_TRUE(Contains(unknown.standardOutput, "Error: NSCalendarZVK.locale as NSLocaleZVK: the result type "
                                               "NSLocaleZVK is neither a host type nor a registered class (host)"))
      << unknown.standardOutput;

  ChildResult known = Hostsim({"--lint", "--known-type", "NSLocaleZVK", DORVANE_PLUGIN});
  EXPECT_EQ(known.exitStatus, 0) << known.standardOutput;
}

}  // namespace
}  // namespace hostsim::cli
