// The plug-in's check lines and the host's own record checks at every matrix
// version, each distinct line once.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/cli/modes/version_runs.h"
#include "hostsim/cli/results/finding.h"
#include "hostsim/cli/results/run_report.h"

namespace hostsim::cli {

struct LintFinding {
  std::string line;                   // a diagnostic line as the plug-in wrote it
  Severity severity = Severity::kInformation;
  std::vector<std::string> versions;  // the host versions it was written at
  BaselineMark baseline = BaselineMark::kUnmarked;
};

struct LintResult {
  std::vector<LintFinding> findings;  // in the order first written
  std::vector<std::string> failures;  // "2019.01: why the host gave no report", or how it ended after one (6)
  std::size_t unreported = 0;         // the versions that gave no report
  // Searched versions: each interval's first version and the next one's ("" for the last).
  std::vector<std::pair<std::string, std::string>> intervals;
  bool Failed() const;                // any error line, or a version that failed
};

LintResult Lint(const std::vector<VersionRun>& runs);

// With onlyFailed, the lines beginning "Error: " and the failed versions only.
std::string LintText(const LintResult& result, std::size_t versionCount, bool onlyFailed = false);
nlohmann::json LintDocument(const LintResult& result);

}  // namespace hostsim::cli
