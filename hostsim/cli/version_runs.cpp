// One child process per host version.
#include "hostsim/cli/version_runs.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <future>
#include <semaphore>

#include "hostsim/cli/child_process.h"
#include "hostsim/cli/interruption.h"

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

VersionRun RunAt(const std::string& self, const ToolOptions& options, const std::string& version) {
  VersionRun run;
  run.version = version;
  // The child bounds each of its phases (load, report, unload) itself; this
  // bound only catches a child that cannot.
  ChildResult child = RunChild(self, ChildArguments(options, version), 3 * options.timeoutSeconds + 5);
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
    nlohmann::json report = nlohmann::json::parse(child.standardOutput, nullptr, false);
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

std::vector<std::string> MatrixVersions() {
  char current[32];
  std::snprintf(current, sizeof current, "%.2f", kCurrentHostVersion);
  return {"none",    "nan",     "2010.028", "2010.029", "2011.04", "2012.0",  "2012.02", "2013.0",
          "2013.02", "2013.03", "2013.04",  "2019.01",  "2019.02", "2020.01", "2020.02", current};
}

std::vector<VersionRun> RunAtVersions(const ToolOptions& options, const std::vector<std::string>& versions) {
  std::string self = SelfExecutable();
  std::counting_semaphore<> slots(static_cast<std::ptrdiff_t>(std::max<std::size_t>(1, ProcessorCount())));
  std::vector<std::future<VersionRun>> pending;
  for (const std::string& version : versions) {
    pending.push_back(std::async(std::launch::async, [&, version] {
      slots.acquire();
      VersionRun run;
      if (int signal = Interruption()) {
        run = {version, std::nullopt, "stopped by " + SignalName(signal), ExitStatusForSignal(signal)};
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
