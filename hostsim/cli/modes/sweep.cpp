// The sweep: plain runs, failed runs in parallel children, and the checks
// that turn what a run gave into findings.
#include "hostsim/cli/modes/sweep.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <tuple>

#include "hostsim/cli/modes/baseline.h"
#include "hostsim/cli/supervision/child_pool.h"
#include "hostsim/cli/results/identity.h"
#include "hostsim/cli/writers/colour.h"
#include "hostsim/cli/writers/counted.h"
#include "hostsim/cli/supervision/interruption.h"
#include "hostsim/cli/modes/fail_call.h"
#include "hostsim/cli/writers/json_text.h"
#include "hostsim/cli/writers/html_report.h"
#include "hostsim/cli/writers/junit.h"
#include "hostsim/cli/writers/listing.h"
#include "hostsim/cli/results/report.h"
#include "hostsim/cli/writers/progress.h"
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
  std::size_t row = 0;     // its cell in the path's calls: the host call
  std::size_t column = 0;  // and the way
  std::size_t occurrence = 0;  // which of failedCall's calls on the path: its identity's, which --shard keeps together
};

// The host calls a few either side of the failed one at K: the failed run's
// when it made a report, else the plain run's up to K (the run ended there).
json TraceAround(const Run& run, const Run& plain, std::size_t position) {
  constexpr std::size_t kAround = 4;
  const bool failedRun = run.report.has_value();
  const json& report = failedRun ? *run.report : *plain.report;
  const std::size_t first = position > kAround ? position - kAround : 0;
  const std::size_t last = failedRun ? position + kAround : position;
  json entries = json::array();
  for (const json& phase : report["trace"]) {
    for (const json& entry : phase["entries"]) {
      const std::size_t at = entry["position"].get<std::size_t>();
      if (at >= first && at <= last) entries.push_back(entry);
    }
  }
  return {{"from", failedRun ? "failed run" : "plain run"}, {"entries", entries}};
}

// Runs every job in a child of its own, as many at once as the pool holds,
// each reported to the run's progress with the findings `findingsOf` counts
// in it as it ends.
std::vector<Run> RunJobs(const ToolOptions& options, const std::vector<Path>& paths, const std::vector<Job>& jobs,
                         const std::function<std::size_t(std::size_t, const Run&)>& findingsOf) {
  std::vector<RunRequest> requests;
  for (const Job& job : jobs) requests.push_back(ChildRequest(options, paths[job.path], job.failCall));
  RunProgress().Begin(kPhaseSweeping, "runs", requests.size());
  std::vector<Run> runs(jobs.size());
  std::vector<ChildResult> children =
      RunHostsimChildren(requests, PoolSize(options), [&](std::size_t i, const ChildResult& child) {
        runs[i] = FromChild(child);
        RunProgress().Done(findingsOf(i, runs[i]));
      });
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (children[i].interruption != 0) runs[i] = FromChild(children[i]);  // not reported as it ended
  }
  return runs;
}

// The first run that hostsim itself could not make, if any.
const Run* CouldNotRun(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.couldNotRun) return &run;
  }
  return nullptr;
}

// What the plain runs reached and the jobs failed: per path each entry's
// calls and ways, the members no --call makes, and the entries looked up in
// any plain run and called in none.
Coverage SweepCoverage(const ToolOptions& options, const std::vector<Path>& paths, const std::vector<Run>& plains,
                       const std::vector<Job>& jobs) {
  Coverage coverage;
  std::set<std::string> lookedUp;
  std::set<std::string> called;
  for (std::size_t p = 0; p < paths.size(); ++p) {
    PathReach reach{paths[p].name, {}};
    if (plains[p].report) {
      for (const json& entry : PhaseEntries(*plains[p].report, paths[p].phase)) ++reach.entries[CallName(entry)].calls;
      for (const json& phase : (*plains[p].report)["trace"]) {
        for (const json& entry : phase["entries"]) {
          (entry["kind"] == "look-up" ? lookedUp : called).insert(entry["entry"].get<std::string>());
        }
      }
    }
    coverage.paths.push_back(std::move(reach));
  }
  for (const Job& job : jobs) {
    coverage.paths[job.path].entries[job.failedCall].waysFailed.insert(std::string(job.failCall->way.name));
  }
  std::vector<std::string> unused;
  for (const std::string& entry : lookedUp) {
    if (!called.contains(entry)) unused.push_back(entry);
  }
  coverage.entriesNotCalled = unused;
  if (!plains.empty() && plains[0].report) coverage.membersNotCalled = MembersNotCalled(*plains[0].report, options.calls);
  return coverage;
}

}  // namespace

SweepResult Sweep(const ToolOptions& options) {
  std::vector<Path> paths = {{"load", {}, 0}};
  for (const std::string& call : options.calls) paths.push_back({call, {call, call}, 1});

  SweepResult result;
  std::vector<Job> plainJobs;
  for (std::size_t p = 0; p < paths.size(); ++p) plainJobs.push_back({p, std::nullopt, "", "", 0, 0, 0});
  const std::vector<Run> plains = RunJobs(options, paths, plainJobs, [](std::size_t, const Run& plain) {
    std::vector<Seen> seen;
    if (ProcessFinding(plain)) return std::size_t{1};
    if (plain.report) HandleFindings(*plain.report, seen);
    return seen.size();
  });
  if (Interruption() != 0) return result;
  if (const Run* failed = CouldNotRun(plains)) {
    result.cannotRun = failed->line;
    return result;
  }
  std::vector<Job> jobs;
  const std::vector<FailureWay> ways = SweptWays(options);
  const Shard shard = options.shard.value_or(Shard{});
  std::size_t sweptCalls = 0;  // the host calls of every path so far: what --shard parts
  std::vector<std::set<FindingKind>> plainKinds(paths.size());  // what each plain run shows by itself
  for (std::size_t p = 0; p < paths.size(); ++p) {
    const bool plainsPart = shard.index == 1;  // the plain runs are every part's, their findings the first's
    SweptPath figures{paths[p].name, 0, plainsPart ? 1u : 0u, 0, {}};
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
      std::map<std::string, std::size_t> callsOfEntry;
      for (const json& entry : entries) {
        const std::size_t occurrence = ++callsOfEntry[CallName(entry)];
        if (!shard.Holds(sweptCalls++)) continue;
        const CountedKind kind = entry["kind"] == "look-up" ? CountedKind::kLookUp : CountedKind::kCall;
        const std::size_t position = entry["position"].get<std::size_t>();
        figures.calls.push_back({position, CallName(entry), std::vector<SweptCell>(ways.size())});
        for (const FailureWay& way : WaysFor(kind, entry["entry"].get<std::string>(), ways)) {
          if (options.failCall && (options.failCall->position != position || options.failCall->way.name != way.name)) {
            continue;
          }
          std::size_t column = 0;
          while (column + 1 < ways.size() && ways[column].name != way.name) ++column;
          figures.calls.back().ways[column].tried = true;
          jobs.push_back({p, FailCall{position, way}, CallName(entry), entry["entry"], figures.calls.size() - 1, column,
                          occurrence});
        }
      }
    }
    // The plain run's own faults, once, as its own; a path's plain run
    // repeats the load's.
    for (Seen& one : plainSeen) {
      if (plainKinds[0].contains(one.kind)) continue;
      plainKinds[p].insert(one.kind);
      if (!plainsPart) continue;
      result.findings.push_back({one.kind, paths[p].name, std::nullopt, "", "", std::move(one.detail),
                                 ReplayArguments(options, paths[p], std::nullopt)});
      result.traces.push_back(json::array());
    }
    figures.runsWithFindings = plainSeen.empty() || !plainsPart ? 0 : 1;
    result.paths.push_back(figures);
  }

  result.coverage = SweepCoverage(options, paths, plains, jobs);
  std::mutex seenMutex;  // the findings so far, as the report below counts them
  std::set<std::tuple<FindingKind, std::size_t, std::size_t>> seenSoFar;
  std::vector<Run> runs = RunJobs(options, paths, jobs, [&](std::size_t i, const Run& run) {
    const Job& job = jobs[i];
    if (!plains[job.path].report) return std::size_t{0};
    std::size_t added = 0;
    std::lock_guard lock(seenMutex);
    for (const Seen& one : Check(run, plains[job.path], paths[job.path], job.entry)) {
      if (plainKinds[0].contains(one.kind) || plainKinds[job.path].contains(one.kind)) continue;
      added += seenSoFar.insert({one.kind, job.path, job.failCall->position}).second ? 1 : 0;
    }
    return added;
  });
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
    std::optional<std::size_t>& cell = figures.calls[job.row].ways[job.column].finding;
    for (Seen& one : seen) {
      auto [found, added] =
          reported.try_emplace({one.kind, job.path, job.failCall->position}, result.findings.size());
      if (!cell) cell = found->second;
      if (!added) {
        ++result.findings[found->second].alike;
        continue;
      }
      result.traces.push_back(TraceAround(runs[i], plains[job.path], job.failCall->position));
      result.findings.push_back({one.kind, paths[job.path].name, job.failCall->position,
                                 std::string(job.failCall->way.name), job.failedCall, std::move(one.detail),
                                 FindingReplay(options, paths[job.path], *job.failCall, one.kind), 0, std::nullopt,
                                 job.occurrence});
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
  json document = {{"plugin", options.plugin},
                   {"sweep",
                    {{"ways", ways},
                     {"paths", paths},
                     {"runs", result.runs},
                     {"findings", findings},
                     {"coverage", CoverageJson(result.coverage)}}}};
  if (options.shard) document["shard"] = {{"index", options.shard->index}, {"count", options.shard->count}};
  return document;
}

json SweepReportDocument(const ToolOptions& options, const SweepResult& result) {
  json document = SweepDocument(options, result);
  json& sweep = document["sweep"];
  for (std::size_t p = 0; p < result.paths.size(); ++p) {
    json rows = json::array();
    for (const SweptCall& call : result.paths[p].calls) {
      json row = {call.position, call.call};
      for (const SweptCell& cell : call.ways) row.push_back(!cell.tried ? json(nullptr) : json(cell.finding ? *cell.finding + 1 : 0));
      rows.push_back(std::move(row));
    }
    sweep["paths"][p]["calls"] = std::move(rows);
  }
  for (std::size_t f = 0; f < result.findings.size() && f < result.traces.size(); ++f) {
    sweep["findings"][f]["trace"] = result.traces[f];
  }
  return document;
}

std::string SweepText(const ToolOptions& options, const SweepResult& result) {
  const std::size_t count = result.findings.size();
  std::string ways;
  for (const FailureWay& way : SweptWays(options)) ways += (ways.empty() ? "" : ", ") + std::string(way.name);
  std::string text;
  for (const SweptPath& path : result.paths) {
    if (!options.verbose && path.runsWithFindings == 0) continue;  // clean: counted in the summary
    text += "  " + path.path + ": " + Counted(path.hostCalls, "host call", "host calls") + ", " +
            Counted(path.runs, "run", "runs") + ", " + std::to_string(path.runsWithFindings) + " with findings\n";
  }
  if (options.verbose && !options.onlyFailed) text += CoverageText(CoverageJson(result.coverage));
  if (!text.empty()) text += "\n";
  const std::string summary = Utf8FileName(options.plugin) + ": swept " + Counted(result.paths.size(), "path", "paths") +
                              ", " + Counted(result.runs, "run", "runs") + ", " +
                              Counted(count, "finding", "findings") + " (ways: " + ways + ")";
  text += Tinted(count == 0 ? Tint::kClean : Tint::kError, summary) + "\n";
  // What the runs reached: the line of what they missed (with --verbose the whole of it, above).
  if (!options.onlyFailed) text += CoverageSummary(CoverageJson(result.coverage));
  if (count == 0) return text;
  text += "\nFindings (" + std::to_string(count) + ")\n";
  for (const Finding& finding : result.findings) {
    if (options.onlyFailed && finding.baseline == BaselineMark::kKnown) continue;  // fails nothing
    const std::string_view mark = BaselineMarkName(finding.baseline);
    text += "  " + Tinted(Tint::kFinding, FindingLine(finding)) + (mark.empty() ? "" : "  [" + std::string(mark) + "]") +
            "\n    " + ReplayCommand(finding.replay) + "\n";
  }
  return text;
}

RunResult RunSweep(const ToolOptions& options) {
  auto baseline = BaselineFor(options);
  if (auto* failure = std::get_if<std::string>(&baseline)) return {kExitBadInput, "", *failure};
  const std::optional<Baseline>& known = std::get<std::optional<Baseline>>(baseline);
  SweepResult result = Sweep(options);
  RunResult run;
  if (int signal = Interruption()) return InterruptedResult(signal, kPhaseSweeping);
  if (!result.cannotRun.empty()) return {kExitCannotRun, "", result.cannotRun};
  if (!result.badInput.empty()) return {kExitBadInput, "", result.badInput};
  if (known) MarkFindings(result.findings, *known);
  json document = SweepDocument(options, result);
  std::optional<BaselineComparison> comparison;
  if (known) comparison = MarkAgainstBaseline(document, *known);
  if (std::optional<std::string> failure = WriteJUnit(options, document)) return {kExitOutputFailed, "", *failure};
  run.output = options.json ? DocumentText(Stamped(document)) + "\n"
                            : SweepText(options, result) + (comparison ? BaselineText(*comparison) : "");
  const bool anyNew = std::any_of(result.findings.begin(), result.findings.end(),
                                  [](const Finding& finding) { return finding.baseline != BaselineMark::kKnown; });
  run.status = anyNew ? kExitFindings : kExitOk;
  if (!options.report.empty()) {
    json page = SweepReportDocument(options, result);
    if (known) MarkAgainstBaseline(page, *known);
    if (std::optional<std::string> failure = WriteHtmlReport(options, page, run.status)) {
      return {kExitOutputFailed, "", *failure};
    }
  }
  return run;
}

}  // namespace hostsim::cli
