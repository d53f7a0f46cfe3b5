// Loading one plug-in at many host versions, each in its own process: the
// tool runs itself with --host-version and --json per version and reads the
// report back.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/cli/command_line/options.h"

namespace hostsim::cli {

struct VersionRun {
  std::string version;                   // as passed to --host-version
  bool interval = false;                 // found by the search: the first version of an interval
  std::string below;                     // an interval's end: the version the next begins at ("" for the last)
  std::optional<nlohmann::json> report;  // the child's LoadReport
  std::string failure;                   // the child's own line when it gave no report or ended otherwise (6)
  int exitStatus = 0;
  std::optional<std::uint64_t> versionCalls;  // the search's children: how often the plug-in asked the version
};

// One run per version, at most PoolSize() at once, each child's bound
// counted from its own start; in the order of `versions`. Once this process
// is interrupted, no further child starts. Each child's report is parsed
// once, as it ends, and the child's text dropped; `ended`, when given, is
// called with each run (its index in `versions`) from the thread that ran
// it, as it ends or, for one never started, at the end: where a caller keeps
// what it needs of the report and leaves the rest.
using VersionEnded = std::function<void(std::size_t index, VersionRun& run)>;
// `countVersionCalls` asks each child how often the plug-in asked the host
// its version (VersionRun::versionCalls); the report is the same without.
std::vector<VersionRun> RunAtVersions(const ToolOptions& options, const std::vector<std::string>& versions,
                                      bool countVersionCalls = false, const VersionEnded& ended = {});

}  // namespace hostsim::cli
