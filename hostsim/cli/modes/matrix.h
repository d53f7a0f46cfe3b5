// What each host version sees of a plug-in, as one table.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/cli/modes/version_runs.h"

namespace hostsim::cli {

// One row per run: interface level, per class the counts of properties,
// methods, shared methods and constants, and the flags that differ from the
// last run (the current host).
// With onlyFailed, the first line and the versions that gave no report only.
std::string MatrixTable(const std::vector<VersionRun>& runs, bool onlyFailed = false);

// The same as one JSON document.
nlohmann::json MatrixDocument(const std::vector<VersionRun>& runs);

}  // namespace hostsim::cli
