// Runs a program as a child process and keeps what it wrote.
#pragma once

#include <cstddef>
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
  int interruption = 0;   // the signal that asked this process to stop while the child ran, or 0
  double seconds = 0;     // from its start to its end (RunHostsimChild)
};

// Runs `program` with `arguments` (without the program name) in a process
// group of its own that ends when the calling thread ends, and waits for it,
// at most `timeoutSeconds` from its start when that is positive. The wait is
// on events, never on a tick. Once the child has exited, what its pipes still
// hold is read for a moment, but whatever it started and left holding them
// does not keep the call waiting; the group is ended. When this process is
// interrupted (interruption.h), the child is asked to stop as well (on POSIX
// systems SIGTERM, then SIGKILL after a few seconds) and waited for.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     double timeoutSeconds = 0);

// What ended a child that did not exit: "signal 11 (Segmentation fault)", or
// on Windows the exception, "exception 0xC0000005".
std::string DescribeSignal(int signal);

// How many children may run at once: the processors this process may use,
// as its affinity mask allows and, on Linux, the CPU quota of its cgroup
// (cgroup v2's cpu.max, v1's cfs quota), rounded up to whole processors.
std::size_t ProcessorCount();

// The file of the running executable.
std::string SelfExecutable();

}  // namespace hostsim::cli
