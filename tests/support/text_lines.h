// Small text helpers for tests that read a tool's output.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace hostsim::support {

// The lines of `text`, without their line terminators.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace hostsim::support
