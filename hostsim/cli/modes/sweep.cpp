// The sweep: plain runs, failed runs in parallel children, and the checks
// that turn what a run gave into findings.
#include "hostsim/cli/modes/sweep.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <tuple>

#include "hostsim/cli/supervision/child_pool.h"
#include "hostsim/cli/writers/counted.h"
#include "hostsim/cli/supervision/interruption.h"
#include "hostsim/cli/modes/fail_call.h"
#include "hostsim/cli/writers/json_text.h"
#include "hostsim/cli/writers/junit.h"
#include "hostsim/cli/writers/listing.h"
#include "hostsim/cli/results/report.h"
#include "hostsim/fault_plan.h"
#include "hostsim/utf8_path.h"

namespace hostsim::cli {
namespace {

using nlohmann::json;

// One path: the load alone, or the load and one call made twice, the second
// time plainly, to see that the plug-in still works.
struct Path {
  std::string name;
  std::vector<std::string> calls;  // as --call gives them
  std::size_t phase = 0;           // the trace phase whose host calls fail: 0 the load, 1 the call
};

// The run of one path with one host call failed (or none), as its replay
// writes it.
RunRequest ReplayRequest(const ToolOptions& options, const Path& path, const std::optional<FailCall>& failCall) {
  RunRequest replay = PlainLoad(options);
  replay.calls = path.calls;
  if (!path.calls.empty()) replay.handle = options.handle;
  replay.failCall = failCall;
  return replay;
}

std::vector<std::string> ReplayArguments(const ToolOptions& options, const Path& path,
                                         const std::optional<FailCall>& failCall) {
  return ToArguments(ReplayRequest(options, path, failCall));
}

// The same run as a child writes it back: as JSON, with its trace.
RunRequest ChildRequest(const ToolOptions& options, const Path& path, const std::optional<FailCall>& failCall) {
  RunRequest child = ReplayRequest(options, path, failCall);
  child.json = true;
  child.runOnly = true;  // the checks read the trace, the calls and the handles left
  child.trace = true;
  return child;
}

// A finding that shows only beside the plain run (a lost exception, a changed
// result) replays as a sweep of that one failed run, which compares the two
// and exits 1; any other replays as the failed run itself.
std::vector<std::string> FindingReplay(const ToolOptions& options, const Path& path, const FailCall& failCall,
                                       FindingKind kind) {
  if (kind != FindingKind::kLostException && kind != FindingKind::kChangedResult) {
    return ReplayArguments(options, path, failCall);
  }
  Path swept = path;
  if (!swept.calls.empty()) swept.calls.resize(1);  // the sweep makes the call twice itself
  RunRequest replay = ReplayRequest(options, swept, failCall);
  replay.sweep = true;
  return ToArguments(replay);
}

// What one run gave.
struct Run {
  int status = 0;
  std::string line;  // its line on standard error
  bool timedOut = false;
  bool couldNotRun = false;  // hostsim's own failure: no run of the plug-in's
  std::optional<json> report;
};

Run FromChild(const ChildResult& child) {
  Run run;
  run.status = child.exitStatus;
  run.timedOut = child.timedOut;
  run.couldNotRun = ChildCouldNotRun(child);
  run.line = ChildLine(child);
  if (!child.failure.empty()) run.line = child.failure;
  if (child.signal != 0) run.line = "hostsim itself stopped with " + DescribeSignal(child.signal);
  if (child.exitStatus == kExitOk || child.exitStatus == kExitFindings) {
    json report = ParseDocument(child.standardOutput);
    if (report.is_object()) run.report = std::move(report);
  }
  return run;
}

const json& PhaseEntries(const json& report, std::size_t phase) {
  static const json kNone = json::array();
  const json& trace = report["trace"];
  return phase < trace.size() ? trace[phase]["entries"] : kNone;
}

std::string CallName(const json& entry) {
  return entry["kind"] == "look-up" ? "look-up of " + entry["entry"].get<std::string>()
                                    : entry["entry"].get<std::string>();
}

// Releases that the host refused in a run: each excuses one kept value.
std::size_t FailedReleases(const json& report, std::string_view entry) {
  std::size_t failed = 0;
  for (const json& phase : report["trace"]) {
    for (const json& traced : phase["entries"]) failed += traced["entry"] == entry && !traced["failed"].is_null();
  }
  return failed;
}

struct Seen {
  FindingKind kind;
  std::string detail;
};

// What a run of a process that ended gave, as a finding.
std::optional<Seen> ProcessFinding(const Run& run) {
  if (run.timedOut || run.status == kExitTimedOut) {
    return Seen{FindingKind::kHang, run.line.empty() ? "the run did not finish in time" : run.line};
  }
  if (run.report) return std::nullopt;
  if (run.line.find("let ") != std::string::npos && run.line.find(" out while ") != std::string::npos) {
    return Seen{FindingKind::kEscapedException, run.line};
  }
  if (run.line.find("ended the process with exit status") != std::string::npos) {
    return Seen{FindingKind::kProcessEnd, run.line};
  }
  return Seen{FindingKind::kCrash, run.line.empty() ? "the run ended with status " + std::to_string(run.status)
                                                    : run.line};
}

// The leak report of a run, against what its refused releases excuse.
void HandleFindings(const json& report, std::vector<Seen>& seen) {
  std::size_t strings = 0;
  std::size_t objects = 0;
  std::string kept;  // every handle left, arrays first: they are never the host's to refuse
  std::string keptArrays;
  std::map<FindingKind, std::string> wrong;
  for (const json& item : report["leaks"]) {
    const std::string line = item;
    if (line.ends_with("was never released")) {
      strings += line.starts_with('s');
      objects += line.starts_with('o');
      std::string& list = line.starts_with('a') ? keptArrays : kept;
      list += (list.empty() ? "" : "; ") + line;
      if (line.starts_with('a')) ++objects;
    } else {
      wrong.try_emplace(WrongHandleKind(line), line);
    }
  }
  if (strings > FailedReleases(report, "REALUnlockString") || objects > FailedReleases(report, "REALUnlockObject")) {
    seen.push_back({FindingKind::kLeakedHandle, keptArrays + (keptArrays.empty() || kept.empty() ? "" : "; ") + kept});
  }
  for (auto& [kind, line] : wrong) seen.push_back({kind, line});
}

bool IsPropertySetter(const std::string& entry) {
  return entry == "REALSetPropValueString" || entry == "REALSetPropValueInteger";
}

std::string CallLine(const json& report, std::size_t index) {
  const json& calls = report.contains("calls") ? report["calls"] : json::array();
  return index < calls.size() ? calls[index]["line"].get<std::string>() : "";
}

bool Raises(const json& report) {
  return report.contains("calls") && !report["calls"].empty() && !report["calls"][0]["raised"].empty();
}

// Every finding of one failed run beside the plain run of its path.
std::vector<Seen> Check(const Run& run, const Run& plain, const Path& path, const std::string& failedEntry) {
  std::vector<Seen> seen;
  if (std::optional<Seen> ended = ProcessFinding(run)) {
    seen.push_back(*ended);
    return seen;
  }
  const json& report = *run.report;
  HandleFindings(report, seen);
  if (path.calls.empty()) return seen;
  if (IsPropertySetter(failedEntry) && Raises(*plain.report) && !Raises(report)) {
    seen.push_back({FindingKind::kLostException, "the plain run gives " + CallLine(*plain.report, 0) +
                                                      "; with the setter failed it gives " + CallLine(report, 0)});
  }
  if (CallLine(report, 1) != CallLine(*plain.report, 1)) {
    seen.push_back({FindingKind::kChangedResult, "the next plain call gave " + CallLine(report, 1) + ", not " +
                                                     CallLine(*plain.report, 1)});
  }
  return seen;
}

// The ways the sweep tried: --fail-call's alone where it is given.
std::vector<FailureWay> SweptWays(const ToolOptions& options) {
  if (options.failCall) return {options.failCall->way};
  return options.sweepWays;
}

struct Job {
  std::size_t path = 0;
  std::optional<FailCall> failCall;  // none for the plain run
  std::string failedCall;  // "REALBuildString", "look-up of PluginNewInstance"
  std::string entry;
};

// Of a failed run's trace, the checks read only the releases the host
// refused (FailedReleases): the rest is left as the run ends, so that the
// sweep holds what each run gave, not every run's whole trace.
void KeepFailedReleases(Run& run) {
  if (!run.report || !run.report->contains("trace")) return;
  for (json& phase : (*run.report)["trace"]) {
    json failed = json::array();
    for (json& entry : phase["entries"]) {
      const bool release = entry["entry"] == "REALUnlockString" || entry["entry"] == "REALUnlockObject";
      if (release && !entry["failed"].is_null()) failed.push_back(std::move(entry));
    }
    phase["entries"] = std::move(failed);
  }
}

// Runs every job in a child of its own, as many at once as the pool holds,
// each child's output read as it ends. The plain runs (`whole`) keep their
// traces: their host calls are the ones the sweep fails.
std::vector<Run> RunJobs(const ToolOptions& options, const std::vector<Path>& paths, const std::vector<Job>& jobs,
                         bool whole) {
  std::vector<RunRequest> requests;
  for (const Job& job : jobs) requests.push_back(ChildRequest(options, paths[job.path], job.failCall));
  std::vector<Run> runs(jobs.size());
  RunHostsimChildren(requests, PoolSize(options), [&](std::size_t i, ChildResult& child) {
    runs[i] = FromChild(child);
    if (!whole) KeepFailedReleases(runs[i]);
    child = ChildResult{};
  });
  return runs;
}

// The first run that hostsim itself could not make, if any.
const Run* CouldNotRun(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.couldNotRun) return &run;
  }
  return nullptr;
}

}  // namespace

SweepResult Sweep(const ToolOptions& options) {
  std::vector<Path> paths = {{"load", {}, 0}};
  for (const std::string& call : options.calls) paths.push_back({call, {call, call}, 1});

  SweepResult result;
  std::vector<Job> plainJobs;
  for (std::size_t p = 0; p < paths.size(); ++p) plainJobs.push_back({p, std::nullopt, "", ""});
  const std::vector<Run> plains = RunJobs(options, paths, plainJobs, true);
  if (Interruption() != 0) return result;
  if (const Run* failed = CouldNotRun(plains)) {
    result.cannotRun = failed->line;
    return result;
  }
  std::vector<Job> jobs;
  std::vector<std::set<FindingKind>> plainKinds(paths.size());  // what each plain run shows by itself
  for (std::size_t p = 0; p < paths.size(); ++p) {
    SweptPath figures{paths[p].name, 0, 1, 0};
    const Run& plain = plains[p];
    if (plain.status == kExitBadInput) {
      result.badInput = plain.line;
      return result;
    }
    std::vector<Seen> plainSeen;
    if (!plain.report) {
      plainSeen.push_back(*ProcessFinding(plain));
    } else {
      HandleFindings(*plain.report, plainSeen);
      const json& entries = PhaseEntries(*plain.report, paths[p].phase);
      figures.hostCalls = entries.size();
      for (const json& entry : entries) {
        const CountedKind kind = entry["kind"] == "look-up" ? CountedKind::kLookUp : CountedKind::kCall;
        const std::size_t position = entry["position"].get<std::size_t>();
        for (const FailureWay& way : WaysFor(kind, entry["entry"].get<std::string>(), SweptWays(options))) {
          if (options.failCall && (options.failCall->position != position || options.failCall->way.name != way.name)) {
            continue;
          }
          jobs.push_back({p, FailCall{position, way}, CallName(entry), entry["entry"]});
        }
      }
    }
    // The plain run's own faults, once, as its own; a path's plain run
    // repeats the load's.
    for (Seen& one : plainSeen) {
      if (plainKinds[0].contains(one.kind)) continue;
      plainKinds[p].insert(one.kind);
      result.findings.push_back({one.kind, paths[p].name, std::nullopt, "", "", std::move(one.detail),
                                 ReplayArguments(options, paths[p], std::nullopt)});
    }
    figures.runsWithFindings = plainSeen.empty() ? 0 : 1;
    result.paths.push_back(figures);
  }

  std::vector<Run> runs = RunJobs(options, paths, jobs, false);
  if (Interruption() != 0) return result;
  if (const Run* failed = CouldNotRun(runs)) {
    result.cannotRun = failed->line;
    return result;
  }
  std::map<std::tuple<FindingKind, std::size_t, std::size_t>, std::size_t> reported;  // at result.findings[i]
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const Job& job = jobs[i];
    SweptPath& figures = result.paths[job.path];
    ++figures.runs;
    std::vector<Seen> seen = Check(runs[i], plains[job.path], paths[job.path], job.entry);
    std::erase_if(seen, [&](const Seen& one) {
      return plainKinds[0].contains(one.kind) || plainKinds[job.path].contains(one.kind);
    });
    figures.runsWithFindings += seen.empty() ? 0 : 1;
    for (Seen& one : seen) {
      auto [found, added] =
          reported.try_emplace({one.kind, job.path, job.failCall->position}, result.findings.size());
      if (!added) {
        ++result.findings[found->second].alike;
        continue;
      }
      result.findings.push_back({one.kind, paths[job.path].name, job.failCall->position,
                                 std::string(job.failCall->way.name), job.failedCall, std::move(one.detail),
                                 FindingReplay(options, paths[job.path], *job.failCall, one.kind)});
    }
  }
  for (const SweptPath& figures : result.paths) result.runs += figures.runs;
  return result;
}

json SweepDocument(const ToolOptions& options, const SweepResult& result) {
  json paths = json::array();
  for (const SweptPath& path : result.paths) {
    paths.push_back({{"path", path.path},
                     {"hostCalls", path.hostCalls},
                     {"runs", path.runs},
                     {"runsWithFindings", path.runsWithFindings}});
  }
  json findings = json::array();
  for (const Finding& finding : result.findings) findings.push_back(FindingJson(finding));
  json ways = json::array();
  for (const FailureWay& way : SweptWays(options)) ways.push_back(way.name);
  return {{"plugin", options.plugin},
          {"sweep", {{"ways", ways}, {"paths", paths}, {"runs", result.runs}, {"findings", findings}}}};
}

std::string SweepText(const ToolOptions& options, const SweepResult& result) {
  const std::size_t count = result.findings.size();
  std::string ways;
  for (const FailureWay& way : SweptWays(options)) ways += (ways.empty() ? "" : ", ") + std::string(way.name);
  std::string text = Utf8FileName(options.plugin) + ": swept " + Counted(result.paths.size(), "path", "paths") + ", " +
                     Counted(result.runs, "run", "runs") + ", " + Counted(count, "finding", "findings") +
                     " (ways: " + ways + ")\n\n";
  for (const SweptPath& path : result.paths) {
    if (options.onlyFailed && path.runsWithFindings == 0) continue;
    text += "  " + path.path + ": " + Counted(path.hostCalls, "host call", "host calls") + ", " +
            Counted(path.runs, "run", "runs") + ", " + std::to_string(path.runsWithFindings) + " with findings\n";
  }
  if (count == 0) return text;
  text += "\nFindings (" + std::to_string(count) + ")\n";
  for (const Finding& finding : result.findings) {
    text += "  " + FindingLine(finding) + "\n    " + ReplayCommand(finding.replay) + "\n";
  }
  return text;
}

RunResult RunSweep(const ToolOptions& options) {
  SweepResult result = Sweep(options);
  RunResult run;
  if (int signal = Interruption()) return InterruptedResult(signal, kPhaseSweeping);
  if (!result.cannotRun.empty()) return {kExitCannotRun, "", result.cannotRun};
  if (!result.badInput.empty()) return {kExitBadInput, "", result.badInput};
  if (std::optional<std::string> failure = WriteJUnit(options, SweepDocument(options, result))) {
    return {kExitOutputFailed, "", *failure};
  }
  run.output = options.json ? DocumentText(Stamped(SweepDocument(options, result))) + "\n"
                            : SweepText(options, result);
  run.status = result.findings.empty() ? kExitOk : kExitFindings;
  return run;
}

}  // namespace hostsim::cli
