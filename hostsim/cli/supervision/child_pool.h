// The children hostsim runs of itself (--matrix, --lint, the version search,
// --sweep, --fuzz): each one a request written as its arguments, each bounded
// by one policy, as many at once as --jobs or the processors allow, and none
// started once hostsim is asked to stop.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "hostsim/cli/supervision/child_process.h"
#include "hostsim/cli/command_line/options.h"
#include "hostsim/cli/supervision/verdict.h"

namespace hostsim::cli {

// How many children of `request` run at once: --jobs, or the processors this
// process may use (ProcessorCount).
std::size_t PoolSize(const RunRequest& request);

// The bound of a child hostsim that runs `child`. The child bounds each of
// its phases itself (the load, each call, the report, the end: --timeout
// each); this bound only catches a child that cannot, so it allows every
// phase its --timeout and the start of the child and its worker a minute of
// its own (seconds under an emulator on a loaded machine, and on Windows
// both are new processes). A fuzz child's phases are each call, each run
// at most twice (in its batch and alone), each followed by the plain call.
double ChildBoundSeconds(const RunRequest& child);

// Runs hostsim once per request, at most `parallel` at once, each child under
// ChildBoundSeconds from its own start; the results in the order of
// `requests`. Once this process is asked to stop, running children are ended
// (RunChild) and no further one starts: its result has `interruption` set
// and `failure` "not started". `ended`, when given, is called with each
// child's index and result as it ends, from the thread that ran it (not for
// one the interruption ended or never started): where a mode reports its
// progress, and keeps what it needs of the result and leaves the rest, so
// that a caller of many children holds what they gave, not all they wrote.
using ChildEnded = std::function<void(std::size_t index, ChildResult& result)>;
std::vector<ChildResult> RunHostsimChildren(const std::vector<RunRequest>& requests, std::size_t parallel,
                                            const ChildEnded& ended = {});

// One child, as the pool runs it.
ChildResult RunHostsimChild(const RunRequest& request);

// The first line a child hostsim wrote to standard error, without "hostsim: ".
std::string ChildLine(const ChildResult& child);

// Whether a child ended as hostsim does when it cannot do its own work
// (kExitCannotRun), or could not be started at all: hostsim's error, never
// the plug-in's.
bool ChildCouldNotRun(const ChildResult& child);

// What the modes that run children are doing, as the line of an
// interruption names it.
inline constexpr std::string_view kPhaseSweeping = "sweeping the host calls";
inline constexpr std::string_view kPhaseFuzzing = "fuzzing the members";

// hostsim was asked to stop by `signal` while `phase`: nothing of what the
// children gave is reported, one line says so, the status is 128+N.
RunResult InterruptedResult(int signal, std::string_view phase);

}  // namespace hostsim::cli
