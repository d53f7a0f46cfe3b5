// --junit FILE: the lint, matrix, sweep and fuzz results as JUnit XML, for
// the test reports of CI systems: one test case per check line, matrix row,
// swept path, fuzzed member and finding.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "hostsim/cli/options.h"

namespace hostsim::cli {

// The XML for one --json document of --lint, --matrix, --sweep or --fuzz:
// one <testsuite> named after the run and the plug-in's file. A lint line
// beginning "Error: ", a version that gave no report, a finding and a member
// that could not be fuzzed are failures; warnings pass with their line as
// output.
std::string JUnitReport(const nlohmann::json& document, const std::string& plugin);

// Writes the report to options.junit when it is set; otherwise nothing.
// Returns one line when the file cannot be written.
std::optional<std::string> WriteJUnit(const ToolOptions& options, const nlohmann::json& document);

}  // namespace hostsim::cli
