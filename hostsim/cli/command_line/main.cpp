// hostsim: loads a plug-in as the host would and shows what the host sees,
// what each host version sees (--matrix), what the plug-in's checks say
// (--lint), what its members do when called (--call), every host call it
// makes (--trace), and what it does when a host call fails (--fail-call,
// --sweep).
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include "hostsim/cli/modes/baseline.h"
#include "hostsim/cli/modes/diff.h"
#include "hostsim/cli/modes/merge.h"
#include "hostsim/cli/supervision/child_pool.h"
#include "hostsim/cli/command_line/command_line.h"
#include "hostsim/cli/modes/fuzz.h"
#include "hostsim/cli/supervision/fork_server.h"
#include "hostsim/cli/supervision/interruption.h"
#include "hostsim/cli/command_line/plugin_path.h"
#include "hostsim/cli/writers/html_report.h"
#include "hostsim/cli/writers/junit.h"
#include "hostsim/cli/modes/lint.h"
#include "hostsim/cli/results/identity.h"
#include "hostsim/cli/writers/listing.h"
#include "hostsim/cli/modes/matrix.h"
#include "hostsim/one_line.h"
#include "hostsim/cli/command_line/options.h"
#include "hostsim/cli/results/report.h"
#include "hostsim/cli/results/run_report.h"
#include "hostsim/cli/supervision/standard_streams.h"
#include "hostsim/cli/supervision/supervisor.h"
#include "hostsim/cli/modes/sweep.h"
#include "hostsim/cli/writers/colour.h"
#include "hostsim/cli/modes/threads.h"
#include "hostsim/cli/writers/json_text.h"
#include "hostsim/cli/writers/progress.h"
#include "hostsim/cli/writers/terminal.h"
#include "hostsim/cli/writers/trace_report.h"
#include "hostsim/cli/modes/version_runs.h"
#include "hostsim/cli/modes/version_search.h"
#include "hostsim/host.h"
#include "hostsim/plugin_loader.h"
#include "hostsim/utf8_path.h"

namespace hostsim::cli {
namespace {

using nlohmann::json;

std::string Dump(const json& document) {
  return DocumentText(Stamped(document)) + "\n";
}

using Result = RunResult;

std::string CallsText(const json& report, const json& calls, std::size_t logLinesBefore,
                      std::size_t outputLinesBefore, const json& checksBefore) {
  std::string text;
  for (const json& call : calls) text += call["line"].get<std::string>() + "\n";
  json checks = json::array();  // those the calls gave rise to, such as a class registered during one
  for (const json& line : report["hostChecks"]) {
    if (std::find(checksBefore.begin(), checksBefore.end(), line) == checksBefore.end()) checks.push_back(line);
  }
  text += LinesSection("Host checks during the calls", checks, {{"lines", 0}, {"bytes", 0}}, 0);
  text += LinesSection("Diagnostic lines during the calls", report["log"], report["notKept"]["log"], logLinesBefore);
  text += LinesSection("Standard output of the plug-in during the calls", report["output"], report["notKept"]["output"],
                       outputLinesBefore);
  if (!report["leaks"].empty()) text += LeakSection(report);
  return text;
}

// The plan of --fail-call holds until the phase in which its call fell ends.
void EndPhase(Host& host, const ToolOptions& options) {
  if (options.failCall && host.CountedCalls().size() >= options.failCall->position) host.ClearPlan();
}

Result Escaped(const EscapedException& escaped, const std::string& phase) {
  return {kExitCrashed, "", "the plug-in let " + escaped.what + " out while " + phase};
}

// The calls a run makes: --recheck's before and after the --calls.
std::vector<std::string> CallsToRun(const ToolOptions& options) {
  std::vector<std::string> calls = options.calls;
  if (options.recheck) {
    calls.insert(calls.begin(), *options.recheck);
    calls.push_back(*options.recheck);
  }
  return calls;
}

// What a run did, without what the host sees at load: a sweep's child
// writes this, so that what it sends back grows with the run, not with the
// plug-in's declarations.
json RunOnlyReport(Host& host, const ToolOptions& options) {
  CapturedLines log = host.CapturedLog();
  CapturedLines output = host.CapturedOutput();
  return {{"plugin", options.plugin}, {"log", log.lines}, {"output", output.lines}, {"leaks", LeaksJson(host.Leaks().leaks)}};
}

// Loads once in this process (the worker), runs the calls, and makes the
// listing or the call lines. Nothing goes to standard error while the Host
// lives: it is the host's capture of the plug-in's diagnostic lines then.
Result RunOnce(Host& host, const ToolOptions& options, const std::filesystem::path& copyFolder) {
  Result result;
  const std::vector<std::string> expressions = CallsToRun(options);
  SetPhase(kPhaseLoading);
  const bool streamTrace = options.trace && !options.json;  // shown if the worker ends without its result
  if (streamTrace) StreamOutput(TraceHeading("load", std::nullopt));
  if (options.trace || options.failCall) host.CountFromHere();
  if (options.failCall) {
    host.PlanFailure({options.failCall->position, options.failCall->way.failure, options.failCall->way.fault, ""});
  }
  try {
    if (std::optional<std::string> failure = host.Load(PathFromUtf8(options.plugin))) {
      result.status = kExitBadInput;
      result.failure = *failure;
      return result;
    }
  } catch (const EscapedException& escaped) {
    return Escaped(escaped, std::string(kPhaseLoading));
  }
  // A planned empty answer on an entry that has none is refused once the run reaches it.
  auto refusedFailure = [&]() -> std::optional<Result> {
    std::optional<std::string> refused =
        options.failCall ? RefusedFailCall(*options.failCall, host.CountedCalls()) : std::nullopt;
    if (!refused) return std::nullopt;
    return Result{kExitBadInput, "", *refused};
  };
  if (auto refused = refusedFailure()) return *refused;
  std::vector<PhaseBounds> phases = {{0, host.Trace().size()}};
  EndPhase(host, options);
  std::error_code ignored;
  std::filesystem::remove(copyFolder, ignored);  // empty once loaded: nothing is left if the run is killed later
  std::size_t logLinesBefore = host.CapturedLog().lines.size();
  std::size_t outputLinesBefore = host.CapturedOutput().lines.size();
  const json checksBefore =
      expressions.empty() || options.json ? json::array() : LoadReport(host, options)["hostChecks"];
  json calls = json::array();
  for (const std::string& expression : expressions) {
    SetPhase(CallingPhase(expression));
    if (streamTrace) StreamOutput(TraceHeading(expression, std::nullopt));
    std::string error;
    const std::size_t traceBegin = phases.back().end;
    std::optional<CallOutcome> outcome;
    try {
      outcome = host.CallExpression(expression, error, options.handle);
    } catch (const EscapedException& escaped) {
      return Escaped(escaped, CallingPhase(expression));
    }
    host.EndPartialLines();
    if (auto refused = refusedFailure()) return *refused;
    phases.push_back({traceBegin, host.Trace().size()});
    EndPhase(host, options);
    SetPhase(kPhaseReporting);
    if (!outcome) {
      result.status = kExitBadInput;
      result.failure = "--call " + Echo(expression) + ": " + error;
      return result;
    }
    calls.push_back(CallReport(*outcome));
  }
  SetPhase(kPhaseReporting);
  json report = options.json && options.runOnly ? RunOnlyReport(host, options) : LoadReport(host, options);
  if (!expressions.empty()) report["calls"] = calls;
  const std::vector<TracedPhase> traced = TracedPhases(host.Trace(), expressions, phases);
  if (options.trace) {
    report["trace"] = json::array();
    for (const TracedPhase& phase : traced) report["trace"].push_back(TracedPhaseJson(phase));
  }
  if (!report["leaks"].empty()) result.status = kExitFindings;
  if (options.recheck && calls.front()["line"] != calls.back()["line"]) {
    result.status = kExitFindings;
    result.failure = "changed-result: after the calls, " + calls.back()["line"].get<std::string>() + ", not " +
                     calls.front()["line"].get<std::string>();
  }
  // The worker writes the page once its report is made: the load's document
  // lives here only.
  if (std::optional<std::string> failure = WriteHtmlReport(options, report, result.status)) {
    return {kExitOutputFailed, "", *failure};
  }
  if (options.json) {
    result.output = Dump(report);
  } else {
    result.output = expressions.empty() ? Listing(report) : CallsText(report, calls, logLinesBefore, outputLinesBefore, checksBefore);
    if (options.trace) result.output += TraceText(traced);
  }
  return result;
}

// One load in a worker process, with its private folder for the copy.
Result RunSupervisedOnce(const ToolOptions& options) {
  auto folder = MakePrivateFolder();
  if (const auto* failure = std::get_if<std::string>(&folder)) return {kExitBadInput, "", *failure};
  HostOptions hostOptions = HostOptionsFor(options);
  hostOptions.copyFolder = std::get<std::filesystem::path>(folder);
  hostOptions.unloadAtEnd = false;  // as the host leaves its plug-ins: a plug-in thread may still run
  if (options.trace && !options.json) {
    hostOptions.traceBegun = [](const TraceEntry& traced) { StreamOutput(TraceEntryLine(traced) + "\n"); };
  }
  Result result = RunSupervised(
      [&] {
        Result once;
        {
          Host host(hostOptions);
          once = RunOnce(host, options, hostOptions.copyFolder);
          SetPhase(kPhaseUnloading);
        }
        return once;
      },
      WorkerBounds{options.timeoutSeconds, MemoryLimitFor(options)});
  std::error_code ignored;
  std::filesystem::remove_all(hostOptions.copyFolder, ignored);  // a copy left by a crash in the load
  return result;
}

// The matrix or the lint: one child process per host version.
Result RunAtEveryVersion(const ToolOptions& options) {
  auto baseline = BaselineFor(options);
  if (auto* failure = std::get_if<std::string>(&baseline)) return {kExitBadInput, "", *failure};
  const std::optional<Baseline>& known = std::get<std::optional<Baseline>>(baseline);
  Result result;
  SetPhase(kPhaseLoadingEveryVersion);
  std::vector<VersionRun> runs =
      options.versions ? RunAtVersions(options, std::get<std::vector<std::string>>(ExpandVersions(*options.versions)))
                       : SearchVersionIntervals(options);
  if (int signal = Interruption()) return InterruptedResult(signal, kPhaseLoadingEveryVersion);
  for (const VersionRun& run : runs) {
    if (run.exitStatus == kExitCannotRun) return {kExitCannotRun, "", run.failure};  // hostsim's own failure
  }
  bool anyReport = false;
  bool allBadInput = !runs.empty();
  for (const VersionRun& run : runs) {
    anyReport = anyReport || run.report.has_value();
    allBadInput = allBadInput && run.exitStatus == kExitBadInput;
  }
  if (allBadInput) {  // the same bad input at every version: say it once
    result.status = kExitBadInput;
    result.failure = runs.front().failure;
    return result;
  }
  if (!anyReport && !runs.empty() &&
      (runs.front().exitStatus == kExitCrashed || runs.front().exitStatus == kExitTimedOut)) {
    bool same = true;  // the same end at every version: say it once
    for (const VersionRun& run : runs) same = same && run.exitStatus == runs.front().exitStatus;
    if (same) return {runs.front().exitStatus, "", runs.front().failure};
  }
  json document;
  if (options.matrix) {
    document = MatrixDocument(runs);
    if (options.shard) document["shard"] = {{"index", options.shard->index}, {"count", options.shard->count}};
    std::optional<BaselineComparison> comparison;
    if (known) comparison = MarkAgainstBaseline(document, *known);
    if (std::optional<std::string> failure = WriteJUnit(options, document)) return {kExitOutputFailed, "", *failure};
    result.output = options.json ? Dump(document)
                                 : MatrixTable(runs, options.onlyFailed) +
                                       (comparison ? BaselineText(*comparison) : "");
  } else {
    LintResult lint = Lint(runs);
    document = LintDocument(lint);
    std::optional<BaselineComparison> comparison;
    bool failed = lint.Failed();
    if (known) {
      comparison = MarkAgainstBaseline(document, *known);
      failed = !lint.failures.empty();
      for (LintFinding& finding : lint.findings) {
        const bool held = known->lines.contains(LintIdentity(finding.line));
        finding.baseline = held ? BaselineMark::kKnown : BaselineMark::kNew;
        failed = failed || (finding.baseline == BaselineMark::kNew && finding.line.starts_with("Error: "));
      }
    }
    if (std::optional<std::string> failure = WriteJUnit(options, document)) return {kExitOutputFailed, "", *failure};
    result.output = options.json ? Dump(document)
                                 : LintText(lint, runs.size(), options.onlyFailed) +
                                       (comparison ? BaselineText(*comparison) : "");
    result.status = failed ? kExitFindings : kExitOk;
  }
  // A version that gave no report, or ended otherwise after it (6), fails the
  // whole run with its status; its row says so.
  for (const VersionRun& run : runs) {
    if (run.report && (run.exitStatus == kExitOk || run.exitStatus == kExitFindings)) continue;
    result.status = run.exitStatus == kExitOk || run.exitStatus == kExitFindings ? kExitCrashed : run.exitStatus;
    result.failure = "host " + run.version + ": " + run.failure;
    break;
  }
  if (std::optional<std::string> failure = WriteHtmlReport(options, document, result.status)) {
    return {kExitOutputFailed, "", *failure};
  }
  return result;
}

// --fuzz: its own workers and children.
Result RunFuzz(const ToolOptions& options) {
  auto baseline = BaselineFor(options);
  if (auto* failure = std::get_if<std::string>(&baseline)) return {kExitBadInput, "", *failure};
  const std::optional<Baseline>& known = std::get<std::optional<Baseline>>(baseline);
  auto fuzzed = Fuzz(options);
  if (auto* failure = std::get_if<Result>(&fuzzed)) return *failure;
  nlohmann::json& document = std::get<nlohmann::json>(fuzzed);
  std::optional<BaselineComparison> comparison;
  bool failed = FuzzFailed(document);
  if (known) {
    comparison = MarkAgainstBaseline(document, *known);
    const json& fuzz = document["fuzz"];
    failed = !fuzz["failures"].empty() || std::any_of(fuzz["findings"].begin(), fuzz["findings"].end(), IsNew);
  }
  if (std::optional<std::string> failure = WriteJUnit(options, document)) return {kExitOutputFailed, "", *failure};
  Result result;
  result.output = options.json ? Dump(document)
                               : FuzzText(document, options.onlyFailed, options.verbose) + (comparison ? BaselineText(*comparison) : "");
  result.status = failed ? kExitFindings : kExitOk;
  if (std::optional<std::string> failure = WriteHtmlReport(options, document, result.status)) {
    return {kExitOutputFailed, "", *failure};
  }
  return result;
}

// Writes what a run gave: its output, then its line on standard error.
int Finish(const Result& result) {
  if (std::optional<std::string> failure = WriteStandardOutput(result.output)) {
    WriteErrorLine("cannot write the output: " + *failure);
    return kExitOutputFailed;
  }
  // An interrupted long run says what it had done before the line of its stop.
  if (Interruption() != 0 && RunProgress().Begun()) WriteErrorLine("so far: " + DoneSoFar(RunProgress().Figures()));
  if (!result.failure.empty()) WriteErrorLine(Tinted(Tint::kError, OneLine(result.failure), StandardStream::kError));
  return result.status;
}

// hostsim merge and hostsim diff: documents in, a document out; no plug-in is loaded.
template <typename Request>
int RunDocuments(std::variant<Request, ParseFailure, ParseExit> parsed, Result (*run)(const Request&)) {
  if (const auto* done = std::get_if<ParseExit>(&parsed)) return done->status;
  if (const auto* failure = std::get_if<ParseFailure>(&parsed)) {
    WriteErrorLine(OneLine(failure->line));
    return kExitBadInput;
  }
  return Finish(run(std::get<Request>(parsed)));
}

int Main(std::vector<std::string> words) {
  PrepareSupervision(words);
  CatchInterruptions();
  if (words.size() > 1 && words[1] == "merge") return RunDocuments(ParseMergeWords(words), &RunMerge);
  if (words.size() > 1 && words[1] == "diff") return RunDocuments(ParseDiffWords(words), &RunDiff);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  auto parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  if (const auto* done = std::get_if<ParseExit>(&parsed)) return done->status;
  if (const auto* failure = std::get_if<ParseFailure>(&parsed)) {
    WriteErrorLine(OneLine(failure->line));
    return kExitBadInput;
  }
  ToolOptions options = std::get<ToolOptions>(std::move(parsed));
  options.plugin = PluginPathForChildren(options.plugin);
  ChooseColours(options.colour);
  const bool longRun = options.sweep || options.fuzzCount || options.threads || options.matrix || options.lint;
  Result result;
  {
    ProgressLine progress(longRun && IsTerminal(StandardStream::kError));  // erased before anything else is written
    result = options.sweep                    ? RunSweep(options)
             : options.fuzzCount              ? RunFuzz(options)
             : options.threads                ? RunThreads(options)
             : options.matrix || options.lint ? RunAtEveryVersion(options)
                                              : RunSupervisedOnce(options);
  }
  // Whatever a mode made of its children once hostsim was asked to stop is
  // the interruption's doing: none of it is reported.
  if (int signal = Interruption(); signal != 0 && result.status != ExitStatusForSignal(signal)) {
    result = InterruptedResult(signal, options.sweep                    ? kPhaseSweeping
                                       : options.fuzzCount              ? kPhaseFuzzing
                                       : options.matrix || options.lint ? kPhaseLoadingEveryVersion
                                                                        : kPhaseLoading);
  }
  return Finish(result);
}

// hostsim from its command line: as started, and in a child the fork server makes.
int Start(std::vector<std::string> words) {
  PrepareStandardStreams();
  try {
    return Main(std::move(words));
  } catch (const std::exception& failure) {
    WriteErrorLine(OneLine(std::string("internal error: ") + failure.what()));
    return kExitCrashed;
  }
}

}  // namespace
}  // namespace hostsim::cli

int main(int argc, char** argv) {
  hostsim::cli::ServeChildrenWith(&hostsim::cli::Start);
  return hostsim::cli::Start(hostsim::cli::CommandLineWords(argc, argv));
}
