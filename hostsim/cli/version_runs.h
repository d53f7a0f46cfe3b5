// Loading one plug-in at many host versions, each in its own process: the
// tool runs itself with --host-version and --json per version and reads the
// report back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/cli/options.h"

namespace hostsim::cli {

// The versions the matrix and the lint load at: a host without the version
// entry, a not-a-number version, one version below and one at each threshold
// the interface knows (2010.029, 2012.0, 2013.0, 2013.03, 2013.04, 2019.02,
// 2020.02), and the current host.
std::vector<std::string> MatrixVersions();

struct VersionRun {
  std::string version;                   // as passed to --host-version
  std::optional<nlohmann::json> report;  // the child's LoadReport
  std::string failure;                   // the child's own line when it gave no report
  int exitStatus = 0;
};

// One run per version, at most ProcessorCount() at once, each child's bound
// counted from its own start; in the order of `versions`. Once this process
// is interrupted, no further child starts.
std::vector<VersionRun> RunAtVersions(const ToolOptions& options, const std::vector<std::string>& versions);

}  // namespace hostsim::cli
