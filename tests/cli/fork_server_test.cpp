// Children served by the fork server against children started afresh
// (HOSTSIM_FORK_SERVER=0): the same runs give the same findings, whatever a
// run's end (a crash, an exit, an escaped exception, a leak, a changed
// result), and the sweep counts the same runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/cli/supervision/child_process.h"
#include "tests/support/hostsim_tool.h"
#include "tests/support/without_times.h"

namespace {

using hostsim::cli::ChildResult;
using hostsim::cli::RunChild;
using nlohmann::json;

ChildResult HostsimWithServer(bool served, const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {served ? "HOSTSIM_FORK_SERVER=1" : "HOSTSIM_FORK_SERVER=0", HOSTSIM_TOOL};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return RunChild("/usr/bin/env", words);
}

TEST(ForkServer, ServedSweepsFindWhatStartedOnesFind) {
  for (std::string planted : {"", "crash", "exit", "leak", "changed", "escape"}) {
    SCOPED_TRACE(planted.empty() ? "none planted" : planted);
    std::vector<std::string> arguments = {"--json", "--sweep", "--ways", "all", "--timeout", "5",
                                          "--call",  "Planted.Raise"};
    if (!planted.empty()) arguments.insert(arguments.end(), {"--env", "PLANTED=" + planted});
    arguments.push_back(PLANTED_FAULTS);
    ChildResult served = HostsimWithServer(true, arguments);
    ChildResult started = HostsimWithServer(false, arguments);
    EXPECT_EQ(served.exitStatus, planted.empty() ? 0 : 1) << served.standardError;
    EXPECT_EQ(served.exitStatus, started.exitStatus) << served.standardError << started.standardError;
    EXPECT_EQ(served.standardError, started.standardError);
    json a = json::parse(served.standardOutput, nullptr, false);
    json b = json::parse(started.standardOutput, nullptr, false);
    ASSERT_TRUE(a.is_object() && b.is_object()) << served.standardOutput << started.standardOutput;
    EXPECT_GT(a["sweep"]["runs"].get<std::size_t>(), 10u);
    EXPECT_EQ(hostsim::support::WithoutTimes(a["sweep"]), hostsim::support::WithoutTimes(b["sweep"]));
  }
}

TEST(ForkServer, ServedFuzzChildrenFindWhatStartedOnesFind) {
  const std::vector<std::string> arguments = {"--json", "--fuzz", "50", "--seed", "3", "--timeout", "5", FAULTY_PLUGIN};
  ChildResult served = HostsimWithServer(true, arguments);
  ChildResult started = HostsimWithServer(false, arguments);
  EXPECT_EQ(served.exitStatus, 1) << served.standardError;
  json a = json::parse(served.standardOutput, nullptr, false);
  json b = json::parse(started.standardOutput, nullptr, false);
  ASSERT_TRUE(a.is_object() && b.is_object()) << served.standardOutput << started.standardOutput;
  EXPECT_FALSE(a["fuzz"]["findings"].empty());
  EXPECT_EQ(hostsim::support::WithoutTimes(a["fuzz"]), hostsim::support::WithoutTimes(b["fuzz"]));
}

}  // namespace
