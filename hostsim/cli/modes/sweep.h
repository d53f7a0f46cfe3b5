// --sweep: for the load and for each --call, the run once plainly and then
// once for each of its host calls failing in each way that call can fail
// (--fail-call), every run a fresh hostsim of its own, and what a host can
// object to in each, as findings that name the command replaying them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/cli/results/coverage.h"
#include "hostsim/cli/results/finding.h"
#include "hostsim/cli/command_line/options.h"
#include "hostsim/cli/supervision/supervisor.h"

namespace hostsim::cli {

// One host call of a path's plain run, and what failing it gave in each way
// of the sweep (in the order SweepDocument lists the ways): the grid of --report.
struct SweptCell {
  bool tried = false;                  // the call can fail in that way, and the sweep made that run
  std::optional<std::size_t> finding;  // the first finding the run showed, as an index of SweepResult::findings
};
struct SweptCall {
  std::size_t position = 0;  // the K of --fail-call
  std::string call;          // "REALBuildString", "look-up of PluginNewInstance"
  std::vector<SweptCell> ways;
};

// The figures of one path: its host calls in the plain run (look-ups
// included), and its runs, the plain one included.
struct SweptPath {
  std::string path;  // "load", or the --call as written
  std::size_t hostCalls = 0;
  std::size_t runs = 0;
  std::size_t runsWithFindings = 0;
  std::vector<SweptCall> calls;  // one per host call
  double seconds = 0;  // its runs' times added up
};

struct SweepResult {
  std::vector<SweptPath> paths;
  std::vector<Finding> findings;  // one per kind and failed host call of a path; its first way replays it
  // Per finding, the host calls of its run around the failed one, as --trace's
  // JSON entries ([] for a plain run's own finding).
  std::vector<nlohmann::json> traces;
  Coverage coverage;              // per path the entries called and the ways each was failed
  std::size_t runs = 0;
  std::string badInput;  // a plain run refused what it was asked (no plug-in, a bad --call): nothing was swept
  std::string cannotRun;  // hostsim could not start a run of its own: nothing is reported of the plug-in
};

SweepResult Sweep(const ToolOptions& options);

// What the tool writes for a sweep: the figures, then each finding with its
// replay command; exit 1 on any finding.
RunResult RunSweep(const ToolOptions& options);

nlohmann::json SweepDocument(const ToolOptions& options, const SweepResult& result);

// The same with what only the page shows: each path's "calls" as rows
// [K, call, cell per way] (a cell: null not tried, 0 nothing found, N the
// N-th finding) and each finding's "trace" around its failed call.
nlohmann::json SweepReportDocument(const ToolOptions& options, const SweepResult& result);
std::string SweepText(const ToolOptions& options, const SweepResult& result);

}  // namespace hostsim::cli
