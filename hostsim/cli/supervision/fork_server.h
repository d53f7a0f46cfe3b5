// Children of hostsim started from a copy of hostsim that has started
// already: a server process, made once by a fork of the first caller, that
// forks once per child and runs hostsim's main there with the child's
// arguments. A child costs a fork, not a start of the program, and is as
// isolated as one started afresh: a process of its own, in a process group
// of its own, with its own worker below it. Where the system has no fork
// (Windows) there is no server and children start afresh (RunChild).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hostsim/cli/supervision/child_process.h"

namespace hostsim::cli {

// hostsim's main over a command line (program name first): what a served
// child runs, and its exit status.
using ChildMain = int (*)(std::vector<std::string> words);

// Names what a served child runs; until it is named, no child is served.
// HOSTSIM_FORK_SERVER=0 in the environment turns serving off.
void ServeChildrenWith(ChildMain main);

// Starts the server if it is not running yet: from the thread that starts
// the children, before any other thread of theirs runs, so that the server
// is a copy of a process with one thread.
void PrepareServedChildren();

// Runs hostsim with `arguments` (without the program name) as RunChild runs
// `program`, through the server; nullopt where there is no server or it could
// not take the child, for the caller to start the program afresh.
std::optional<ChildResult> RunServedChild(const std::vector<std::string>& arguments, double timeoutSeconds);

}  // namespace hostsim::cli
