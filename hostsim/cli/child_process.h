// Runs a program as a child process and keeps what it wrote.
#pragma once

#include <string>
#include <vector>

namespace hostsim::cli {

struct ChildResult {
  int exitStatus = -1;  // -1 when it did not exit normally
  int signal = 0;       // the signal (on Windows the exception code) that ended it, or 0
  std::string standardOutput;
  std::string standardError;
  std::string failure;  // why the child could not be started, or ""
  bool timedOut = false;  // ended for outlasting its bound
};

// Runs `program` with `arguments` (without the program name) in a process
// group of its own that ends when the calling thread ends, and waits for it,
// at most `timeoutSeconds` when that is positive. Once the child has exited,
// what its pipes still hold is read for a moment, but whatever it started and
// left holding them does not keep the call waiting; the group is ended.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     double timeoutSeconds = 0);

// What ended a child that did not exit: "signal 11 (Segmentation fault)", or
// on Windows the exception, "exception 0xC0000005".
std::string DescribeSignal(int signal);

// The file of the running executable.
std::string SelfExecutable();

}  // namespace hostsim::cli
