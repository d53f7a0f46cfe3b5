// A pool of threads, each running one child at a time.
#include "hostsim/cli/supervision/child_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include "hostsim/cli/command_line/exit_status.h"
#include "hostsim/cli/supervision/fork_server.h"
#include "hostsim/cli/supervision/interruption.h"
#include "hostsim/cli/supervision/supervisor.h"

namespace hostsim::cli {
namespace {

// Starting a child and its worker, which is no time of the plug-in's.
constexpr double kChildStartSeconds = 60;

// The phases of every run besides its calls: the load, the report, the end.
constexpr std::size_t kPhasesBesideCalls = 3;

}  // namespace

std::size_t PoolSize(const RunRequest& request) { return std::max<std::size_t>(1, request.jobs.value_or(ProcessorCount())); }

double ChildBoundSeconds(const RunRequest& child) {
  std::size_t phases = kPhasesBesideCalls + child.calls.size();
  if (child.fuzzCount) phases += 4 * *child.fuzzCount * std::max<std::size_t>(1, child.fuzzMembers.size());
  return static_cast<double>(phases) * child.timeoutSeconds + kChildStartSeconds;
}

namespace {

// A child started for real (served by the fork server where it runs).
ChildResult RunNewHostsimChild(const RunRequest& request) {
  const auto started = std::chrono::steady_clock::now();
  PrepareServedChildren();
  const std::vector<std::string> arguments = ToArguments(request);
  std::optional<ChildResult> served = RunServedChild(arguments, ChildBoundSeconds(request));
  ChildResult child = served ? std::move(*served) : RunChild(SelfExecutable(), arguments, ChildBoundSeconds(request));
  child.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return child;
}

std::vector<ChildResult> RunNewHostsimChildren(const std::vector<RunRequest>& requests, std::size_t parallel,
                                               const ChildEnded& ended) {
  std::vector<ChildResult> results(requests.size());
  PrepareServedChildren();  // before the threads: the server is a copy of this one thread
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < requests.size(); i = next++) {
      if (int signal = Interruption()) {
        results[i].interruption = signal;
        results[i].failure = "not started";
        continue;
      }
      results[i] = RunNewHostsimChild(requests[i]);
      if (ended && results[i].interruption == 0) ended(i, results[i]);
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < std::min(std::max<std::size_t>(1, parallel), requests.size()); ++i) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the system grants no more threads: those started do the work
    }
  }
  for (std::thread& thread : threads) thread.join();
  if (threads.empty()) work();
  return results;
}

}  // namespace

ChildResult RunHostsimChild(const RunRequest& request) {
  if (std::optional<ChildResult> given = GivenBackChild()) return std::move(*given);
  ChildResult child = RunNewHostsimChild(request);
  NoteChildResult(child);
  return child;
}

std::vector<ChildResult> RunHostsimChildren(const std::vector<RunRequest>& requests, std::size_t parallel,
                                            const ChildEnded& ended) {
  std::vector<ChildResult> results;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    std::optional<ChildResult> given = GivenBackChild();
    if (!given) break;
    results.push_back(std::move(*given));
    if (ended && results.back().interruption == 0) ended(i, results.back());
  }
  const std::size_t givenBack = results.size();
  if (givenBack == requests.size()) return results;
  const std::vector<RunRequest> rest(requests.begin() + static_cast<std::ptrdiff_t>(givenBack), requests.end());
  ChildEnded shifted;
  if (ended) shifted = [&](std::size_t i, ChildResult& child) { ended(givenBack + i, child); };
  for (ChildResult& child : RunNewHostsimChildren(rest, parallel, shifted)) {
    NoteChildResult(child);
    results.push_back(std::move(child));
  }
  return results;
}

std::string ChildLine(const ChildResult& child) {
  std::string line = child.standardError.substr(0, child.standardError.find('\n'));
  return line.starts_with("hostsim: ") ? line.substr(9) : line;
}

bool ChildCouldNotRun(const ChildResult& child) {
  return child.exitStatus == kExitCannotRun || (!child.failure.empty() && child.interruption == 0);
}

RunResult InterruptedResult(int signal, std::string_view phase) {
  return {ExitStatusForSignal(signal), "", "stopped by " + SignalName(signal) + " while " + std::string(phase)};
}

}  // namespace hostsim::cli
