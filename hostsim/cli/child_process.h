// Runs a program as a child process and keeps what it wrote.
#pragma once

#include <string>
#include <vector>

namespace hostsim::cli {

struct ChildResult {
  int exitStatus = -1;  // -1 when it did not exit normally
  int signal = 0;       // the signal that ended it, or 0
  std::string standardOutput;
  std::string standardError;
  std::string failure;  // why the child could not be started, or ""
};

// Runs `program` with `arguments` (without the program name) and waits for it.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments);

// The file of the running executable.
std::string SelfExecutable();

}  // namespace hostsim::cli
