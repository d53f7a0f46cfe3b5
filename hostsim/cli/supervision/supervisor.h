// Runs the plug-in's side of the tool in a worker process, so that whatever
// the plug-in does (loop, exit, abort, crash, fork, grab memory) the tool
// itself still answers with one line and a status of its own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostsim/cli/supervision/child_process.h"
#include "hostsim/cli/supervision/verdict.h"

namespace hostsim::cli {

// Runs `work` in a worker process and waits for its result; the verdict says
// what became of it (verdict.h). Each phase the worker names (SetPhase) may
// take at most `bounds.timeoutSeconds`, and the worker's data may grow to
// `bounds.memoryLimitBytes`. Everything the worker starts, however far down,
// ends before this returns, and ends too when this process is killed. When
// this process is asked to stop (SIGINT, SIGTERM, SIGHUP) the worker is ended
// and the verdict is the interruption's. Where the system has no fork, the
// worker is this program started again with the same arguments (see
// PrepareSupervision), and `work` runs there.
RunResult RunSupervised(const std::function<RunResult()>& work, const WorkerBounds& bounds);

// Takes the command line (program name first) before it is parsed: keeps it,
// for a worker started as this program again, and in such a worker takes out
// the argument that made it one.
void PrepareSupervision(std::vector<std::string>& arguments);

// Where the worker is this program started again, it takes its
// supervisor's way to its work: the results of the workers and the hostsim
// children (child_pool.h) that its supervisor had before it are given back
// in order in place of running them again. NoteChildResult keeps a child's
// result for the workers that follow; GivenBackChild gives the next one back
// in such a worker, and nullopt elsewhere or once none is left.
void NoteChildResult(const ChildResult& child);
std::optional<ChildResult> GivenBackChild();

// Names what the worker is doing now, for the line a crash or a time-out
// writes; every new phase restarts the clock. Outside a worker it only
// keeps the name.
void SetPhase(std::string_view phase);

// In a worker: sends text that the worker's result holds anyway, so that it
// is shown when the worker ends without one (a crash, a time-out). Outside a
// worker it does nothing.
void StreamOutput(std::string_view text);

// The phase last named, for the crash guard's line.
std::string CurrentPhase();

}  // namespace hostsim::cli
