// Runs the plug-in's side of the tool in a worker process, so that whatever
// the plug-in does (loop, exit, abort, crash) the tool itself still answers
// with one line and a status of its own.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace hostsim::cli {

// What the tool does: text for standard output, one line for standard error
// (or ""), and its exit status.
struct RunResult {
  int status = 0;
  std::string output;
  std::string failure;
};

// Runs `work` in a worker process in a process group of its own, which ends
// when this process ends, and waits for its result. Each phase the worker
// names (SetPhase) may take at most `timeoutSeconds`. When the worker gives
// no result, the result says why: it timed out (kExitTimedOut), ended the
// process itself or was stopped by a signal (kExitCrashed), naming the phase.
// Whatever the worker left running is ended before this returns. Where the
// system has no fork, the worker is this program started again with the same
// arguments (see PrepareSupervision), and `work` runs there.
RunResult RunSupervised(const std::function<RunResult()>& work, double timeoutSeconds);

// Takes the command line (program name first) before it is parsed: keeps it,
// for a worker started as this program again, and in such a worker takes out
// the argument that made it one.
void PrepareSupervision(std::vector<std::string>& arguments);

// Names what the worker is doing now, for the line a crash or a time-out
// writes; every new phase restarts the watchdog. Outside a worker it only
// keeps the name.
void SetPhase(std::string_view phase);

// The phase last named, for the crash guard's line.
std::string CurrentPhase();

}  // namespace hostsim::cli
