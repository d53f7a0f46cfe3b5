// hostsim --sweep --ways all on the real plug-in, against the in-process
// sweep of the same paths: no findings, the native exceptions included, and
// as many runs as the in-process sweep makes in its full mode (the plain run,
// then every way at every host call of the path), for the start-up and for members that raise, build arrays and run
// constructors, on a current host and one older than 2012.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/cli/supervision/child_process.h"
#include "hostsim/host.h"
#include "tests/reliability/call_sweep.h"
#include "tests/reliability/member_sweep.h"
#include "tests/support/plugin_file.h"

namespace {

hostsim::HostOptions DebugHost(double version) {
  hostsim::HostOptions options;
  options.version = version;
  options.captureLog = true;
  options.environment["ZVKDEBUG"] = "1";
  return options;
}

// The runs of the in-process full sweep of a path that made these host calls.
std::size_t InProcessRuns(const std::vector<hostsim::CountedCall>& counted) {
  std::size_t runs = 1;
  for (std::size_t k = 1; k <= counted.size(); ++k) runs += reliability::WaysAt(counted[k - 1], k, true).size();
  return runs;
}

std::size_t StartupRuns(double version) {
  hostsim::Host host(DebugHost(version));
  host.CountFromHere();
  EXPECT_EQ(host.Load(hostsim::support::PluginFile()), std::nullopt);
  return InProcessRuns(host.CountedCalls());
}

std::size_t MemberRuns(double version, const std::string& member) {
  hostsim::Host host(DebugHost(version));
  EXPECT_EQ(host.Load(hostsim::support::PluginFile()), std::nullopt);
  for (const reliability::MemberCase& c : reliability::MemberCases(host)) {
    if (c.Name() != member) continue;
    host.CountFromHere();
    std::vector<hostsim::REALobjectHandle> instances;
    reliability::CallMember(host, c, instances);
    const std::vector<hostsim::CountedCall> counted = host.CountedCalls();
    for (hostsim::REALobjectHandle instance : instances) host.ReleaseObject(instance);
    return InProcessRuns(counted);
  }
  ADD_FAILURE() << "no member case " << member;
  return 0;
}

struct ToolSweepCase {
  std::string description;
  double version;
  std::string call;    // as --call takes it
  std::string member;  // as MemberCase::Name writes it
  std::optional<std::int64_t> handle = std::nullopt;
  friend void PrintTo(const ToolSweepCase& c, std::ostream* out) { *out << c.description; }
};

class ToolSweep : public ::testing::TestWithParam<ToolSweepCase> {};

TEST_P(ToolSweep, FindsNothingInAsManyRunsAsTheInProcessSweep) {
  const ToolSweepCase& c = GetParam();
  std::vector<std::string> arguments = {"--sweep", "--ways", "all", "--json", "--env", "ZVKDEBUG=1", "--host-version",
                                        std::to_string(c.version), "--call", c.call};
  if (c.handle) arguments.insert(arguments.end(), {"--handle", std::to_string(*c.handle)});
  arguments.push_back(DORVANE_PLUGIN_FILE);
  const hostsim::cli::ChildResult run = hostsim::cli::RunChild(HOSTSIM_TOOL, arguments);
  ASSERT_EQ(run.exitStatus, 0) << run.standardOutput << run.standardError;
  const nlohmann::json sweep = nlohmann::json::parse(run.standardOutput)["sweep"];
  EXPECT_TRUE(sweep["findings"].empty()) << sweep["findings"].dump(2);
  ASSERT_EQ(sweep["paths"].size(), 2u);
  EXPECT_EQ(sweep["paths"][0]["runs"], StartupRuns(c.version));
  EXPECT_EQ(sweep["paths"][1]["runs"], MemberRuns(c.version, c.member));
  EXPECT_GT(sweep["paths"][1]["hostCalls"], 0);
  EXPECT_EQ(sweep["runs"], sweep["paths"][0]["runs"].get<std::size_t>() + sweep["paths"][1]["runs"].get<std::size_t>());
}

INSTANTIATE_TEST_SUITE_P(
    Reliability, ToolSweep,
    ::testing::ValuesIn(std::vector<ToolSweepCase>{
        {"NilComponentsCurrent", hostsim::kCurrentHostVersion, "NSCalendarZVK.dateFromComponents(nil)",
         "NSCalendarZVK.dateFromComponents(nil)"},
        {"NilComponentsBefore2012", 2011.04, "NSCalendarZVK.dateFromComponents(nil)",
         "NSCalendarZVK.dateFromComponents(nil)"},
        {"ConstructorAgainBefore2012", 2011.04, "NSTimeZoneZVK.Constructor", "NSTimeZoneZVK.Constructor [Handle 5]",
         reliability::kSetHandle},
        {"ZoneNamesCurrent", hostsim::kCurrentHostVersion, "NSTimeZoneZVK.knownTimeZoneNames",
         "NSTimeZoneZVK.knownTimeZoneNames"},
    }),
    [](const auto& row) { return row.param.description; });

}  // namespace
