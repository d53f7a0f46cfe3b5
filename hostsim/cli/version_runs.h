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

// The options that make a child host like this one, its version aside:
// --timeout, --runtime, --env, --missing, --known-type.
std::vector<std::string> HostArguments(const ToolOptions& options);

struct VersionRun {
  std::string version;                   // as passed to --host-version
  std::optional<nlohmann::json> report;  // the child's LoadReport
  std::string failure;                   // the child's own line when it gave no report
  int exitStatus = 0;
};

// One run per version, all at once; in the order of `versions`.
std::vector<VersionRun> RunAtVersions(const ToolOptions& options, const std::vector<std::string>& versions);

}  // namespace hostsim::cli
