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
#include "hostsim/cli/results/run_report.h"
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
  PhaseKind phase = PhaseKind::kLoad;  // the phase whose host calls fail: the load, or the first call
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
  // A failed run's checks read its trace, calls and handles left; the plain
  // run's whole report also says which members the plug-in registers.
  child.runOnly = failCall.has_value();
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
  std::optional<ChildReport> report;
  double seconds = 0;
  json document;  // the whole report, kept for the plain runs only: what coverage reads of the classes
  json around;    // a failed run's host calls around its failed one, for --report's page
};

Run FromChild(const ChildResult& child, bool keepDocument = false) {
  Run run;
  run.status = child.exitStatus;
  run.timedOut = child.timedOut;
  run.couldNotRun = ChildCouldNotRun(child);
  run.seconds = child.seconds;
  run.line = ChildLine(child);
  if (!child.failure.empty()) run.line = child.failure;
  if (child.signal != 0) run.line = "hostsim itself stopped with " + DescribeSignal(child.signal);
  if (child.exitStatus == kExitOk || child.exitStatus == kExitFindings) {
    json document = ParseDocument(child.standardOutput);
    run.report = ChildReportFromJson(document);
    if (keepDocument) run.document = std::move(document);
  }
  return run;
}

// The host calls of the phase whose calls the path fails.
const std::vector<TraceEntry>& PathEntries(const ChildReport& report, const Path& path) {
  static const std::vector<TraceEntry> kNone;
  for (const TracedPhase& phase : report.trace) {
    if (phase.kind == path.phase && (path.phase == PhaseKind::kLoad || phase.call == 0)) return phase.entries;
  }
  return kNone;
}

std::string CallName(const TraceEntry& traced) {
  return traced.kind == CountedKind::kLookUp ? "look-up of " + traced.entry : traced.entry;
}

// Releases that the host refused in a run: each excuses one kept value.
std::size_t FailedReleases(const ChildReport& report, std::string_view entry) {
  std::size_t failed = 0;
  for (const TracedPhase& phase : report.trace) {
    for (const TraceEntry& traced : phase.entries) failed += traced.entry == entry && traced.failed;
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
void HandleFindings(const ChildReport& report, std::vector<Seen>& seen) {
  std::size_t strings = 0;
  std::size_t objects = 0;
  std::string kept;  // every handle left, arrays first: they are never the host's to refuse
  std::string keptArrays;
  std::map<FindingKind, std::string> wrong;
  for (const Leak& leak : report.leaks) {
    if (leak.kind != LeakKind::kNeverReleased) {
      wrong.try_emplace(FindingKindOf(leak.kind), leak.line);
      continue;
    }
    const char handle = leak.handle.empty() ? ' ' : leak.handle.front();
    strings += handle == 's';
    objects += handle == 'o' || handle == 'a';  // an array goes back by REALUnlockObject
    std::string& list = handle == 'a' ? keptArrays : kept;
    list += (list.empty() ? "" : "; ") + leak.line;
  }
  if (strings > FailedReleases(report, "REALUnlockString") || objects > FailedReleases(report, "REALUnlockObject")) {
    seen.push_back({FindingKind::kLeakedHandle, keptArrays + (keptArrays.empty() || kept.empty() ? "" : "; ") + kept});
  }
  for (auto& [kind, line] : wrong) seen.push_back({kind, line});
}

bool IsPropertySetter(const std::string& entry) {
  return entry == "REALSetPropValueString" || entry == "REALSetPropValueInteger";
}

std::string CallLine(const ChildReport& report, std::size_t index) {
  return index < report.calls.size() ? report.calls[index].line : "";
}

bool Raises(const ChildReport& report) { return !report.calls.empty() && report.calls[0].raised; }

// Every finding of one failed run beside the plain run of its path.
std::vector<Seen> Check(const Run& run, const Run& plain, const Path& path, const std::string& failedEntry) {
  std::vector<Seen> seen;
  if (std::optional<Seen> ended = ProcessFinding(run)) {
    seen.push_back(*ended);
    return seen;
  }
  const ChildReport& report = *run.report;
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
  // Which of the path's calls of that entry it is, from 1: the finding's
  // identity holds by it, and --shard keeps an entry's ways together by it.
  std::size_t entryCall = 0;
};

// The host calls a few either side of the failed one at K: the failed run's
// when it made a report, else the plain run's up to K (the run ended there).
json TraceAround(const Run& run, const Run& plain, std::size_t position) {
  constexpr std::size_t kAround = 4;
  const bool failedRun = run.report.has_value();
  const ChildReport& report = failedRun ? *run.report : *plain.report;
  const std::size_t first = position > kAround ? position - kAround : 0;
  const std::size_t last = failedRun ? position + kAround : position;
  json entries = json::array();
  for (const TracedPhase& phase : report.trace) {
    for (const TraceEntry& entry : phase.entries) {
      if (entry.position >= first && entry.position <= last) entries.push_back(TraceEntryJson(entry));
    }
  }
  return {{"from", failedRun ? "failed run" : "plain run"}, {"entries", entries}};
}

// Of a failed run's trace, the checks read only the releases the host
// refused (FailedReleases): the rest is left as the run ends, so that the
// sweep holds what each run gave, not every run's whole trace.
void KeepFailedReleases(Run& run) {
  if (!run.report) return;
  for (TracedPhase& phase : run.report->trace) {
    std::vector<TraceEntry> failed;
    for (TraceEntry& entry : phase.entries) {
      const bool release = entry.entry == "REALUnlockString" || entry.entry == "REALUnlockObject";
      if (release && entry.failed) failed.push_back(std::move(entry));
    }
    phase.entries = std::move(failed);
  }
}

// Runs every job in a child of its own, as many at once as the pool holds,
// each child's output read as it ends and reported to the run's progress
// with the findings `findingsOf` counts in it. The plain runs (`whole`) keep
// their reports whole: their host calls are the ones the sweep fails; of a
// failed run only what its checks read is kept (and, for --report, the host
// calls around its failed one).
std::vector<Run> RunJobs(const ToolOptions& options, const std::vector<Path>& paths, const std::vector<Job>& jobs,
                         const std::vector<Run>& plains,
                         const std::function<std::size_t(std::size_t, const Run&)>& findingsOf, bool whole) {
  std::vector<RunRequest> requests;
  for (const Job& job : jobs) requests.push_back(ChildRequest(options, paths[job.path], job.failCall));
  RunProgress().Begin(kPhaseSweeping, "runs", requests.size());
  std::vector<Run> runs(jobs.size());
  std::vector<ChildResult> children =
      RunHostsimChildren(requests, PoolSize(options), [&](std::size_t i, ChildResult& child) {
        runs[i] = FromChild(child, whole);
        RunProgress().Done(findingsOf(i, runs[i]));
        if (!whole) {
          const Job& job = jobs[i];
          if (!options.report.empty() && plains[job.path].report) {
            runs[i].around = TraceAround(runs[i], plains[job.path], job.failCall->position);
          }
          KeepFailedReleases(runs[i]);
        }
        child = ChildResult{};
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
      for (const TraceEntry& entry : PathEntries(*plains[p].report, paths[p])) ++reach.entries[CallName(entry)].calls;
      for (const TracedPhase& phase : plains[p].report->trace) {
        for (const TraceEntry& entry : phase.entries) {
          (entry.kind == CountedKind::kLookUp ? lookedUp : called).insert(entry.entry);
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
  if (!plains.empty() && plains[0].report) coverage.membersNotCalled = MembersNotCalled(plains[0].document, options.calls);
  return coverage;
}

}  // namespace

SweepResult Sweep(const ToolOptions& options) {
  std::vector<Path> paths = {{"load", {}, PhaseKind::kLoad}};
  for (const std::string& call : options.calls) paths.push_back({call, {call, call}, PhaseKind::kCall});

  SweepResult result;
  std::vector<Job> plainJobs;
  for (std::size_t p = 0; p < paths.size(); ++p) plainJobs.push_back({p, std::nullopt, "", "", 0, 0, 0});
  const std::vector<Run> plains = RunJobs(options, paths, plainJobs, {}, [](std::size_t, const Run& plain) {
    std::vector<Seen> seen;
    if (ProcessFinding(plain)) return std::size_t{1};
    if (plain.report) HandleFindings(*plain.report, seen);
    return seen.size();
  }, true);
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
    SweptPath figures{paths[p].name, 0, plainsPart ? 1u : 0u, 0, {}, plainsPart ? plains[p].seconds : 0};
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
      const std::vector<TraceEntry>& entries = PathEntries(*plain.report, paths[p]);
      figures.hostCalls = entries.size();
      std::map<std::pair<CountedKind, std::string>, std::size_t> callsOfEntry;
      for (const TraceEntry& traced : entries) {
        const std::size_t entryCall = ++callsOfEntry[{traced.kind, traced.entry}];
        if (!shard.Holds(sweptCalls++)) continue;
        figures.calls.push_back({traced.position, CallName(traced), std::vector<SweptCell>(ways.size())});
        for (const FailureWay& way : WaysFor(traced.kind, traced.entry, ways)) {
          if (options.failCall &&
              (options.failCall->position != traced.position || options.failCall->way.name != way.name)) {
            continue;
          }
          std::size_t column = 0;
          while (column + 1 < ways.size() && ways[column].name != way.name) ++column;
          figures.calls.back().ways[column].tried = true;
          jobs.push_back({p, FailCall{traced.position, way}, CallName(traced), traced.entry, figures.calls.size() - 1,
                          column, entryCall});
        }
      }
    }
    // The plain run's own faults, once, as its own; a path's plain run
    // repeats the load's.
    for (Seen& one : plainSeen) {
      if (plainKinds[0].contains(one.kind)) continue;
      plainKinds[p].insert(one.kind);
      if (!plainsPart) continue;
      Finding finding{one.kind, paths[p].name, std::nullopt, "", "", std::move(one.detail),
                      ReplayArguments(options, paths[p], std::nullopt)};
      finding.seconds = plain.seconds;
      result.findings.push_back(std::move(finding));
      result.traces.push_back(json::array());
    }
    figures.runsWithFindings = plainSeen.empty() || !plainsPart ? 0 : 1;
    result.paths.push_back(figures);
  }

  result.coverage = SweepCoverage(options, paths, plains, jobs);
  std::mutex seenMutex;  // the findings so far, as the report below counts them
  std::set<std::tuple<FindingKind, std::size_t, std::size_t>> seenSoFar;
  std::vector<Run> runs = RunJobs(options, paths, jobs, plains, [&](std::size_t i, const Run& run) {
    const Job& job = jobs[i];
    if (!plains[job.path].report) return std::size_t{0};
    std::size_t added = 0;
    std::lock_guard lock(seenMutex);
    for (const Seen& one : Check(run, plains[job.path], paths[job.path], job.entry)) {
      if (plainKinds[0].contains(one.kind) || plainKinds[job.path].contains(one.kind)) continue;
      added += seenSoFar.insert({one.kind, job.path, job.failCall->position}).second ? 1 : 0;
    }
    return added;
  }, false);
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
    figures.seconds += runs[i].seconds;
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
      result.traces.push_back(runs[i].around.is_null() ? json::array() : runs[i].around);
      Finding finding{one.kind, paths[job.path].name, job.failCall->position, std::string(job.failCall->way.name),
                      job.failedCall, std::move(one.detail),
                      FindingReplay(options, paths[job.path], *job.failCall, one.kind)};
      finding.entry = job.entry;
      finding.entryCall = job.entryCall;
      finding.seconds = runs[i].seconds;
      result.findings.push_back(std::move(finding));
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
                     {"runsWithFindings", path.runsWithFindings},
                     {"seconds", path.seconds}});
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
  const std::string ways = WayNames(SweptWays(options), ", ");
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
