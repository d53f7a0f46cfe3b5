// --baseline OLD.json: what an earlier run found, by identity, so that only
// what is new fails this one. What the old run found and this one finds is
// known; what it found and this one does not is fixed.
#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/cli/command_line/options.h"
#include "hostsim/cli/results/finding.h"

namespace hostsim::cli {

struct Baseline {
  std::string file;
  std::map<std::string, std::string> lines;  // identity -> the line that showed it
};

// The identities of a hostsim --json document of any mode, or of hostsim
// merge; one line saying why for a file that is none.
std::variant<Baseline, std::string> ReadBaseline(const std::string& file);

// The baseline --baseline names: none without it, or the line ReadBaseline gives.
std::variant<std::optional<Baseline>, std::string> BaselineFor(const ToolOptions& options);

struct BaselineComparison {
  std::string file;
  std::size_t fresh = 0;  // identities not in the baseline
  std::size_t known = 0;
  std::vector<std::pair<std::string, std::string>> fixed;  // identity, its old line
};

// Marks each finding "new" or "known".
void MarkFindings(std::vector<Finding>& findings, const Baseline& baseline);

// Marks every result with an identity in the document (its findings, lint
// lines, matrix rows) "new" or "known" under "baseline", adds
// {"baseline": {"file", "new", "known", "fixed": [{"identity", "line"}]}}
// and says what it counted. Fixed are the baseline's identities of the
// document's own modes that it no longer holds.
BaselineComparison MarkAgainstBaseline(nlohmann::json& document, const Baseline& baseline);

// "Against the baseline OLD.json: 1 new, 3 known, 1 fixed" and a line per fixed result.
std::string BaselineText(const BaselineComparison& comparison);

// Whether a result the document marks is new: a lint line only if an error.
bool IsNew(const nlohmann::json& result);

}  // namespace hostsim::cli
