// The plug-in's diagnostic lines caught through the test seam, for
// tests that link the plug-in's objects.
#pragma once

#include <string>
#include <vector>

#include "tests/seam/test_seam.h"

namespace dorvane::testing {

inline std::vector<std::string>& CapturedLines() {
  static std::vector<std::string> lines;
  return lines;
}

inline void CaptureLine(const char* line) { CapturedLines().emplace_back(line); }

// From here on every line goes to CapturedLines(), which starts empty.
inline void StartCapturingLines() {
  CapturedLines().clear();
  test_seam::SetDebugLineSink(&CaptureLine);
}

// Lines go to the debugger output again.
inline void StopCapturingLines() { test_seam::SetDebugLineSink(nullptr); }

}  // namespace dorvane::testing
