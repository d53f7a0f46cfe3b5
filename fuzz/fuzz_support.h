// Helpers the fuzzers share: a failed check that says what broke, and the
// plug-in's log lines collected in memory instead of on standard error.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/seam/test_seam.h"

namespace dorvane::fuzzing {

// Stops the run with a one-line reason; libFuzzer then saves the input.
[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

inline void Require(bool holds, const std::string& what) {
  if (!holds) Fail(what);
}

// Every debugger-output line of the current input, in order.
inline std::vector<std::string>& LoggedLines() {
  static std::vector<std::string> lines;
  return lines;
}

inline void CollectLine(const char* line) { LoggedLines().emplace_back(line); }

// Sends the plug-in's lines to LoggedLines(), so the plug-in never writes to
// fd 2, where libFuzzer reports crashes.
inline void CollectLogLines() { test_seam::SetDebugLineSink(&CollectLine); }

}  // namespace dorvane::fuzzing
