// One child process per host version.
#include "hostsim/cli/modes/version_runs.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "hostsim/cli/supervision/child_pool.h"
#include "hostsim/cli/command_line/exit_status.h"
#include "hostsim/cli/supervision/interruption.h"
#include "hostsim/cli/writers/json_text.h"
#include "hostsim/cli/supervision/standard_streams.h"
#include "hostsim/cli/writers/progress.h"
#include "hostsim/cli/supervision/verdict.h"

namespace hostsim::cli {
namespace {

// The load at one version, as a child writes it back as JSON.
RunRequest VersionRequest(const RunRequest& options, const std::string& version, bool countVersionCalls) {
  RunRequest child = PlainLoad(options);
  child.hostVersion = version;
  child.json = true;
  child.countVersionCalls = countVersionCalls;
  return child;
}

// For the children's creation and the waits on them, beyond their own bounds.
constexpr double kWatchdogMarginSeconds = 60;

// The parent's own bound: should a child's creation or a wait on one never
// end, the run still ends, in one line with the time-out's status, and the
// children end with this process.
class Watchdog {
 public:
  explicit Watchdog(double seconds) : seconds_(seconds) {
    try {
      thread_ = std::thread([this] { Watch(); });
    } catch (const std::system_error&) {  // no thread to spare: the children's own bounds still hold
    }
  }
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Watch() {
    std::unique_lock lock(mutex_);
    auto bound = std::chrono::duration<double>(seconds_);
    if (changed_.wait_for(lock, bound, [this] { return done_; })) return;
    WriteErrorLine(TimedOutLine(seconds_, kPhaseLoadingEveryVersion));
    std::_Exit(kExitTimedOut);
  }

  double seconds_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  std::thread thread_;
};

VersionRun FromChild(const std::string& version, const ChildResult& child) {
  VersionRun run;
  run.version = version;
  run.exitStatus = child.exitStatus;
  if (child.interruption != 0) {
    run.failure = "stopped by " + SignalName(child.interruption);
    run.exitStatus = ExitStatusForSignal(child.interruption);
  } else if (child.timedOut) {
    run.failure = "the host at this version did not finish in time";
    run.exitStatus = kExitTimedOut;
  } else if (ChildCouldNotRun(child)) {
    run.failure = child.failure.empty() ? ChildLine(child) : child.failure;
    run.exitStatus = kExitCannotRun;
  } else if (child.signal != 0) {
    run.failure = "the plug-in stopped the host with " + DescribeSignal(child.signal);
    run.exitStatus = kExitCrashed;
  } else {
    // A report stands with 0, 1 and 6 (made, then the worker ended otherwise).
    bool reported = child.exitStatus == kExitOk || child.exitStatus == kExitFindings ||
                    child.exitStatus == kExitEndedAfterResult;
    nlohmann::json report = reported ? ParseDocument(child.standardOutput) : nlohmann::json();
    if (report.is_object()) {
      if (auto calls = report.find("versionCalls"); calls != report.end()) {
        if (calls->is_number_unsigned()) run.versionCalls = calls->get<std::uint64_t>();
        report.erase(calls);
      }
      run.report = std::move(report);
    }
    if (child.exitStatus != kExitOk && child.exitStatus != kExitFindings) {
      run.failure = ChildLine(child);
      if (run.failure.empty()) run.failure = "the host at this version exited with " + std::to_string(child.exitStatus);
    } else if (!run.report) {
      run.failure = "the host at this version wrote no report";
    }
  }
  return run;
}

// What the progress counts as a version's finding: no report, or a check
// line that fails the lint.
bool ShowsFindings(const VersionRun& run) {
  if (!run.report || !run.failure.empty()) return true;
  for (const nlohmann::json& line : (*run.report)["log"]) {
    if (line.is_string() && line.get<std::string>().starts_with("Error: ")) return true;
  }
  return false;
}

constexpr std::string_view kPhaseSearchingVersions = "searching the host versions";

}  // namespace

std::vector<VersionRun> RunAtVersions(const ToolOptions& options, const std::vector<std::string>& versions,
                                      bool countVersionCalls, const VersionEnded& ended) {
  std::vector<RunRequest> requests;
  for (const std::string& version : versions) requests.push_back(VersionRequest(options, version, countVersionCalls));
  std::size_t parallel = PoolSize(options);
  std::size_t rounds = (versions.size() + parallel - 1) / parallel;
  double bound = requests.empty() ? 0 : ChildBoundSeconds(requests.front());
  Watchdog watchdog(static_cast<double>(rounds) * bound + kWatchdogMarginSeconds);
  RunProgress().Begin(options.versions ? kPhaseLoadingEveryVersion : kPhaseSearchingVersions, "versions",
                      versions.size());
  std::vector<VersionRun> runs(versions.size());
  std::vector<char> made(versions.size(), 0);  // each written by the one thread that ran its child
  std::vector<ChildResult> children = RunHostsimChildren(requests, parallel, [&](std::size_t i, ChildResult& child) {
    VersionRun run = FromChild(versions[i], child);
    child.standardOutput = std::string();  // kept as the parsed report
    RunProgress().Done(ShowsFindings(run) ? 1 : 0);
    if (ended) ended(i, run);
    runs[i] = std::move(run);
    made[i] = 1;
  });
  for (std::size_t i = 0; i < versions.size(); ++i) {
    if (made[i] != 0) continue;
    runs[i] = FromChild(versions[i], children[i]);
    if (ended) ended(i, runs[i]);
  }
  return runs;
}

}  // namespace hostsim::cli
