// A mode's run as the end-to-end tests make it: the --timeout its workers are
// given, more in a build that runs slower, and the mode's object out of the
// --json document it writes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/hostsim_tool.h"

namespace hostsim::support {

// A sanitizer or an emulator makes every call slower: there a worker's bound
// is 30 seconds, whatever the plain build needs.
#if HOSTSIM_TEST_ADDRESS_SANITIZER || HOSTSIM_TEST_THREAD_SANITIZER || HOSTSIM_TEST_UNDER_EMULATOR
inline constexpr bool kSlowBuild = true;
#else
inline constexpr bool kSlowBuild = false;
#endif

// The --timeout value for a worker that needs `plainSeconds` in a plain build.
inline std::string WorkerTimeout(int plainSeconds) { return std::to_string(kSlowBuild ? 30 : plainSeconds); }

// Runs hostsim with `arguments` (--json among them), which must end with
// `status`, and gives the document's `mode` object ("fuzz", "threads"); when
// the output is no such document, the test fails and the object is empty
// (held as a json, not a const one, its keys then read as null).
inline nlohmann::json ModeResult(const std::vector<std::string>& arguments, const std::string& mode,
                                 int status = 1) {
  const cli::ChildResult run = Hostsim(arguments);
  EXPECT_EQ(run.exitStatus, status) << run.standardOutput << run.standardError;
  nlohmann::json document = nlohmann::json::parse(run.standardOutput, nullptr, false);
  if (!document.is_object() || !document.contains(mode)) {
    ADD_FAILURE() << "no \"" << mode << "\" in the output:\n" << run.standardOutput << run.standardError;
    return nlohmann::json::object();
  }
  return document[mode];
}

// The findings of ModeResult.
inline nlohmann::json ModeFindings(const std::vector<std::string>& arguments, const std::string& mode,
                                   int status = 1) {
  return ModeResult(arguments, mode, status).value("findings", nlohmann::json::array());
}

}  // namespace hostsim::support
