// --junit FILE: the lint, matrix, sweep and fuzz results as JUnit XML, for
// the test reports of CI systems: one test case per check line, matrix row,
// swept path, fuzzed member and finding.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/cli/command_line/options.h"

namespace hostsim::cli {

// name and value of each <property> of a suite, in order; a name may repeat.
using JUnitProperties = std::vector<std::pair<std::string, std::string>>;

// The XML for one --json document of --lint, --matrix, --sweep or --fuzz:
// one <testsuite> named after the run and the plug-in's file, with the
// run's options as properties and the seconds since hostsim started as its
// time. A lint line beginning "Error: " (failure type "error"), a version
// that gave no report ("no-report"), a finding (its kind) and a member that
// could not be fuzzed ("not-fuzzed") are failures; warnings pass with their
// line as output. A finding's case is named by its kind, path and K:WAY,
// which no other finding of the run shares.
std::string JUnitReport(const nlohmann::json& document, const std::string& plugin,
                        const JUnitProperties& properties = {});

// The properties of a run: the plug-in, the host options, the bounds, and
// the ways of --sweep or the count and seed of --fuzz.
JUnitProperties RunProperties(const ToolOptions& options);

// Writes the report to options.junit when it is set; otherwise nothing.
// Returns one line when the file cannot be written.
std::optional<std::string> WriteJUnit(const ToolOptions& options, const nlohmann::json& document);

}  // namespace hostsim::cli
