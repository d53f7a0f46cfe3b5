// What a worker that is this program started again is told on its standard
// input (win32/supervisor.cpp): its channel, the frames' secret, and what its
// supervisor had before it, which the worker gives back in place of running
// it again, so that its way to its own work is its supervisor's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostsim/cli/supervision/child_process.h"
#include "hostsim/cli/supervision/verdict.h"
#include "hostsim/cli/supervision/worker_frames.h"

namespace hostsim::cli {

struct WorkerBootstrap {
  std::uint64_t reportHandle = 0;
  FrameSecret secret{};
  std::vector<RunResult> earlierResults;     // of the supervisor's workers, in order
  std::vector<ChildResult> earlierChildren;  // of its hostsim children, in order
};

std::string BootstrapBytes(const WorkerBootstrap& bootstrap);

// nullopt unless `bytes` are one whole bootstrap.
std::optional<WorkerBootstrap> ParseBootstrap(std::string_view bytes);

}  // namespace hostsim::cli
