// The hostsim tool as the tests run it: the executable the build made
// (HOSTSIM_TOOL), started as any child is, and the check every finding's
// replay is held to.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostsim/cli/supervision/child_process.h"
#include "tests/support/text_lines.h"

#ifndef HOSTSIM_TOOL
#error "a test that runs the hostsim tool is built with HOSTSIM_TOOL, the tool's path"
#endif

namespace hostsim::support {

inline cli::ChildResult Hostsim(const std::vector<std::string>& arguments) {
  return cli::RunChild(HOSTSIM_TOOL, arguments);
}

// Runs a finding's replay: it must end with `status` and show `shows` on
// standard output or standard error, as the finding said it would.
inline void ExpectReplayShows(const std::vector<std::string>& replay, int status, const std::string& shows) {
  const cli::ChildResult again = Hostsim(replay);
  EXPECT_EQ(again.exitStatus, status) << again.standardOutput << again.standardError;
  EXPECT_TRUE(Contains(again.standardOutput + again.standardError, shows))
      << "the replay does not show \"" << shows << "\":\n"
      << again.standardOutput << again.standardError;
}

}  // namespace hostsim::support
