// --threads N: each call made on N threads at once, --repeat R rounds, on one
// shared instance and on one instance per thread (and, for several --call,
// all of them at once), on one load in a worker; what a host objects to as
// findings that replay as such a run. The host calls members on any of its
// threads, at the same time: an answer kept in a static buffer, a table
// built lazily without a lock or two locks taken in opposite orders fail
// only so.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/cli/command_line/options.h"
#include "hostsim/cli/results/finding.h"
#include "hostsim/cli/supervision/supervisor.h"

namespace hostsim::cli {

struct ThreadedRun {
  std::vector<std::string> calls;
  std::size_t callsMade = 0;  // member calls made on the threads, one-thread answers left out
  std::size_t refused = 0;    // calls the host refused (--fuzz's); they are not run on threads
  std::string firstRefusal;
  std::vector<Finding> findings;  // each kind once per call, or per calls made together
  std::vector<std::string> membersNotCalled;  // registered members none of the calls makes
  std::string badInput;   // the load failed, or a --call was refused: nothing ran
  std::string cannotRun;  // hostsim could not start its worker
};

// Runs `calls` so in one worker: first each on one thread (its answer is what
// the threads must give), then the rounds. With `together`, each round also
// runs every call at once, thread i making call i modulo their number.
// A call the host refuses is bad input with `refusedAreBadInput` (--call),
// and is counted and left out otherwise (--fuzz's drawn calls). A worker that stops (a crash, a hang) gives
// one finding naming the calls it was making, and ends the run.
ThreadedRun RunThreaded(const ToolOptions& options, const std::vector<std::string>& calls, bool together,
                        bool refusedAreBadInput);

// The command that replays a finding of these calls made together.
std::vector<std::string> ThreadsReplay(const ToolOptions& options, const std::vector<std::string>& calls);

// --call ... --threads N: the document {"threads": {...}} or its text; exit 1 on any finding.
RunResult RunThreads(const ToolOptions& options);
nlohmann::json ThreadsDocument(const ToolOptions& options, const ThreadedRun& run);
std::string ThreadsText(const ToolOptions& options, const ThreadedRun& run);

}  // namespace hostsim::cli
