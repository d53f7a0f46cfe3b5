// Lint: the diagnostic lines of every host version, each distinct line once.
#include "hostsim/cli/modes/lint.h"

#include <algorithm>
#include <sstream>

#include "hostsim/cli/results/identity.h"
#include "hostsim/cli/writers/counted.h"
#include "hostsim/cli/writers/colour.h"
#include "hostsim/cli/writers/text_table.h"

namespace hostsim::cli {

bool LintResult::Failed() const {
  if (!failures.empty()) return true;
  for (const LintFinding& finding : findings) {
    if (finding.severity == Severity::kError) return true;
  }
  return false;
}

LintResult Lint(const std::vector<VersionRun>& runs) {
  LintResult result;
  for (const VersionRun& run : runs) {
    if (run.interval) result.intervals.push_back({run.version, run.below});
    if (!run.failure.empty()) result.failures.push_back(run.version + ": " + run.failure);  // a report may stand (6)
    if (!run.report) {
      ++result.unreported;
      continue;
    }
    std::vector<std::string> lines = (*run.report)["log"];
    for (const nlohmann::json& found : (*run.report)["hostChecks"]) lines.push_back(found);
    for (const std::string& line : lines) {
      auto known = std::find_if(result.findings.begin(), result.findings.end(),
                                [&](const LintFinding& finding) { return finding.line == line; });
      if (known == result.findings.end()) {
        result.findings.push_back({line, SeverityOf(line), {run.version}});
      } else if (known->versions.back() != run.version) {
        known->versions.push_back(run.version);
      }
    }
  }
  return result;
}

namespace {

// "at none, 2000.0 up to 2020.02": neighbouring intervals as one range.
std::string VersionsText(const LintResult& result, const std::vector<std::string>& versions) {
  auto below = [&](const std::string& version) -> const std::string* {
    for (const auto& [first, next] : result.intervals) {
      if (first == version) return &next;
    }
    return nullptr;
  };
  std::string text;
  for (std::size_t i = 0; i < versions.size(); ++i) {
    std::string part = versions[i];
    if (const std::string* end = below(versions[i])) {
      while (i + 1 < versions.size() && !end->empty() && versions[i + 1] == *end) end = below(versions[++i]);
      part += end->empty() ? " on" : " up to " + *end;
    }
    text += (text.empty() ? "at " : ", ") + part;
  }
  return text;
}

}  // namespace

std::string LintText(const LintResult& result, std::size_t versionCount, bool onlyFailed) {
  std::size_t errors = 0;
  std::size_t warnings = 0;
  for (const LintFinding& finding : result.findings) {
    errors += finding.severity == Severity::kError ? 1 : 0;
    warnings += finding.severity == Severity::kWarning ? 1 : 0;
  }
  std::string text = "Lint at " +
                     (result.intervals.empty() ? Counted(versionCount, "host version", "host versions")
                                               : Counted(versionCount, "host version interval", "host version intervals")) +
                     ": " + Counted(result.findings.size(), "distinct line", "distinct lines") + ", " +
                     Counted(errors, "error", "errors") + ", " + Counted(warnings, "warning", "warnings");
  if (!result.failures.empty()) text += ", " + Counted(result.failures.size(), "version", "versions") + " failed";
  text += "\n";
  std::vector<TableRow> rows;
  for (const LintFinding& finding : result.findings) {
    if (onlyFailed && finding.severity != Severity::kError) continue;
    std::string versions;
    if (finding.versions.size() == versionCount - result.unreported) {
      versions = "at every version";
    } else {
      versions = VersionsText(result, finding.versions);
    }
    if (finding.baseline == BaselineMark::kKnown) versions += "  [known]";
    rows.push_back({finding.line, versions});
  }
  // Tinted once aligned, so that the escapes take no room in the columns.
  std::istringstream aligned(AlignedRows(rows));
  for (std::string line; std::getline(aligned, line);) {
    text += line.starts_with("Error: ")     ? Tinted(Tint::kError, line)
            : line.starts_with("Warning: ") ? Tinted(Tint::kWarning, line)
                                            : line;
    text += "\n";
  }
  for (const std::string& failure : result.failures) text += Tinted(Tint::kError, "Failed: " + failure) + "\n";
  return text;
}

nlohmann::json LintDocument(const LintResult& result) {
  nlohmann::json findings = nlohmann::json::array();
  for (const LintFinding& finding : result.findings) {
    findings.push_back({{"line", finding.line},
                        {"severity", SeverityName(finding.severity)},
                        {"identity", LintIdentity(finding.line)},
                        {"versions", finding.versions}});
  }
  nlohmann::json lint = {{"findings", findings}, {"failures", result.failures}, {"failed", result.Failed()}};
  if (!result.intervals.empty()) {
    lint["intervals"] = nlohmann::json::array();
    for (const auto& [first, next] : result.intervals) {
      lint["intervals"].push_back({{"version", first}, {"below", next.empty() ? nlohmann::json(nullptr) : nlohmann::json(next)}});
    }
  }
  return {{"lint", lint}};
}

}  // namespace hostsim::cli
