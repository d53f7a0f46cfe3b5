// One child process per host version.
#include "hostsim/cli/version_runs.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <semaphore>
#include <thread>

#include "hostsim/cli/child_process.h"
#include "hostsim/cli/exit_status.h"
#include "hostsim/cli/interruption.h"
#include "hostsim/cli/json_text.h"
#include "hostsim/cli/standard_streams.h"
#include "hostsim/cli/verdict.h"

namespace hostsim::cli {
namespace {

// The child's own options first, then those given that every child gets
// (ToolOptions::childOptions), so that a given --timeout takes their place.
std::vector<std::string> ChildArguments(const ToolOptions& options, const std::string& version) {
  std::vector<std::string> arguments = {"--json", "--host-version", version};
  arguments.insert(arguments.end(), options.childOptions.begin(), options.childOptions.end());
  arguments.push_back("--");
  arguments.push_back(options.plugin);
  return arguments;
}

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  return line.starts_with("hostsim: ") ? line.substr(9) : line;
}

// The child bounds each of its phases (load, report, unload) itself; this
// bound only catches a child that cannot. Starting the child and its worker
// takes seconds of its own under an emulator on a loaded machine (on Windows
// both are new processes), which is no time of the plug-in's.
constexpr double kChildStartSeconds = 60;
double ChildBoundSeconds(const ToolOptions& options) { return 3 * options.timeoutSeconds + kChildStartSeconds; }

// For the children's creation and the waits on them, beyond their own bounds.
constexpr double kWatchdogMarginSeconds = 60;

// The parent's own bound: should a child's creation or a wait on one never
// end, the run still ends, in one line with the time-out's status, and the
// children end with this process.
class Watchdog {
 public:
  explicit Watchdog(double seconds) : seconds_(seconds), thread_([this] { Watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    thread_.join();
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

VersionRun RunAt(const std::string& self, const ToolOptions& options, const std::string& version) {
  VersionRun run;
  run.version = version;
  ChildResult child = RunChild(self, ChildArguments(options, version), ChildBoundSeconds(options));
  run.exitStatus = child.exitStatus;
  if (child.interruption != 0) {
    run.failure = "stopped by " + SignalName(child.interruption);
    run.exitStatus = ExitStatusForSignal(child.interruption);
  } else if (child.timedOut) {
    run.failure = "the host at this version did not finish in time";
    run.exitStatus = kExitTimedOut;
  } else if (!child.failure.empty()) {
    run.failure = child.failure;
    run.exitStatus = kExitBadInput;
  } else if (child.signal != 0) {
    run.failure = "the plug-in stopped the host with " + DescribeSignal(child.signal);
    run.exitStatus = kExitCrashed;
  } else if (child.exitStatus == kExitOk || child.exitStatus == kExitFindings) {
    nlohmann::json report = ParseDocument(child.standardOutput);
    if (report.is_object()) {
      run.report = std::move(report);
    } else {
      run.failure = "the host at this version wrote no report";
    }
  } else {
    run.failure = FirstLine(child.standardError);
    if (run.failure.empty()) run.failure = "the host at this version exited with " + std::to_string(child.exitStatus);
  }
  return run;
}

}  // namespace

std::vector<std::string> HostArguments(const ToolOptions& options) {
  char timeout[32];
  std::snprintf(timeout, sizeof timeout, "%.17g", options.timeoutSeconds);
  std::vector<std::string> arguments = {"--timeout", timeout};
  if (options.runtime) arguments.push_back("--runtime");
  for (const std::string& setting : options.environment) arguments.insert(arguments.end(), {"--env", setting});
  for (const std::string& entry : options.missingEntries) arguments.insert(arguments.end(), {"--missing", entry});
  for (const std::string& type : options.knownTypes) arguments.insert(arguments.end(), {"--known-type", type});
  return arguments;
}

std::vector<VersionRun> RunAtVersions(const ToolOptions& options, const std::vector<std::string>& versions) {
  std::string self = SelfExecutable();
  std::size_t parallel = std::max<std::size_t>(1, ProcessorCount());
  std::counting_semaphore<> slots(static_cast<std::ptrdiff_t>(parallel));
  std::size_t rounds = (versions.size() + parallel - 1) / parallel;
  Watchdog watchdog(static_cast<double>(rounds) * ChildBoundSeconds(options) + kWatchdogMarginSeconds);
  std::vector<std::future<VersionRun>> pending;
  for (const std::string& version : versions) {
    pending.push_back(std::async(std::launch::async, [&, version] {
      slots.acquire();
      VersionRun run;
      if (int signal = Interruption()) {
        run.version = version;
        run.failure = "stopped by " + SignalName(signal);
        run.exitStatus = ExitStatusForSignal(signal);
      } else {
        run = RunAt(self, options, version);
      }
      slots.release();
      return run;
    }));
  }
  std::vector<VersionRun> runs;
  for (std::future<VersionRun>& run : pending) runs.push_back(run.get());
  return runs;
}

}  // namespace hostsim::cli
