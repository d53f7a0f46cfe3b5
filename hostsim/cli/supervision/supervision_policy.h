// How long and how wide every system's supervisor lets a worker run, beside
// the bound of each phase (--timeout) and the memory limit: the policy is
// here, the means are each system's (posix/, win32/supervisor.cpp).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "hostsim/cli/supervision/verdict.h"

namespace hostsim::cli {

// A worker that is a new process (where the system has no fork) costs far
// more to start than a fork (seconds under an emulator), and that is no time
// of the plug-in's: until it names its first phase it has at least this long.
inline constexpr double kWorkerStartSeconds = 30;

// Once the worker has sent its result it has this long to end, whatever is
// left of its phase: an exit handler that does not return is no reason to
// wait out a long --timeout.
inline constexpr auto kGraceAfterResult = std::chrono::seconds(10);

// The worker and what it starts, at once, where the system can hold a
// process tree to a count (a Windows job): room for a plug-in's helpers,
// none for a fork bomb. A fork's tree is ended whole when the worker ends.
inline constexpr std::uint32_t kMostWorkerProcesses = 64;

// A child whose start the system refused for want of something it will
// have again in a moment (a process slot, memory, or an emulator's own
// process creation under load) is tried again, this many times in all,
// after pauses that double from the first (0.7 seconds at most in all).
inline constexpr int kChildStartAttempts = 4;
inline constexpr auto kFirstStartPause = std::chrono::milliseconds(100);

// Calls `start` until its answer is not `transient`, as the policy above
// allows, and gives its last answer.
template <typename Start, typename Transient>
auto StartTryingAgain(Start start, Transient transient, void (*pause)(std::chrono::milliseconds) = nullptr) {
  auto wait = kFirstStartPause;
  auto answer = start();
  for (int attempt = 1; attempt < kChildStartAttempts && transient(answer); ++attempt, wait *= 2) {
    if (pause) {
      pause(wait);
    } else {
      std::this_thread::sleep_for(wait);
    }
    answer = start();
  }
  return answer;
}

// The bound of a worker's start, before its first phase.
inline double StartBoundSeconds(const WorkerBounds& bounds, bool newProcess) {
  return newProcess ? std::max(bounds.timeoutSeconds, kWorkerStartSeconds) : bounds.timeoutSeconds;
}

// The deadline once the worker's result has come.
template <typename TimePoint>
TimePoint DeadlineAfterResult(TimePoint deadline, TimePoint now) {
  return std::min(deadline, now + std::chrono::duration_cast<typename TimePoint::duration>(kGraceAfterResult));
}

}  // namespace hostsim::cli
