// Baselines read from any document and compared by identity alone.
#include "hostsim/cli/modes/baseline.h"

#include <fstream>
#include <set>
#include <sstream>

#include "hostsim/cli/results/identity.h"
#include "hostsim/cli/writers/counted.h"
#include "hostsim/cli/writers/json_text.h"
#include "hostsim/one_line.h"

namespace hostsim::cli {
namespace {

using nlohmann::json;

// The line a result with an identity is shown by.
std::string ShownLine(const json& result) {
  if (result.contains("line") && result["line"].is_string()) return result["line"];
  if (std::optional<Finding> finding = FindingFromJson(result)) return FindingLine(*finding);
  if (result.contains("version") && result["version"].is_string()) {
    return "host " + result["version"].get<std::string>() + (result.contains("failure") ? ": no report" : "");
  }
  return result["identity"];
}

// Every object with an identity, wherever it sits in the document.
template <typename Visit>
void EachIdentified(json& document, const Visit& visit) {
  if (document.is_object() && document.contains("identity") && document["identity"].is_string()) visit(document);
  if (document.is_object() || document.is_array()) {
    for (json& inner : document) EachIdentified(inner, visit);
  }
}

std::string Family(const std::string& identity) { return identity.substr(0, identity.find(':')); }

}  // namespace

std::variant<Baseline, std::string> ReadBaseline(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in) return "--baseline " + Echo(file) + ": cannot read the file";
  json document = ParseDocument(text.str());
  if (!document.is_object() || !document.contains("schemaVersion")) {
    return "--baseline " + Echo(file) + ": not a hostsim --json document";
  }
  if (!document.contains("sweep") && !document.contains("fuzz") && !document.contains("lint") &&
      !document.contains("matrix")) {
    return "--baseline " + Echo(file) + ": the document holds no --sweep, --fuzz, --lint or --matrix results";
  }
  Baseline baseline{file, {}};
  EachIdentified(document,
                 [&](json& result) { baseline.lines.try_emplace(result["identity"], OneLine(ShownLine(result))); });
  return baseline;
}

std::variant<std::optional<Baseline>, std::string> BaselineFor(const ToolOptions& options) {
  if (options.baseline.empty()) return std::optional<Baseline>();
  auto read = ReadBaseline(options.baseline);
  if (auto* failure = std::get_if<std::string>(&read)) return *failure;
  return std::optional<Baseline>(std::get<Baseline>(std::move(read)));
}

void MarkFindings(std::vector<Finding>& findings, const Baseline& baseline) {
  for (Finding& finding : findings) {
    finding.baseline = baseline.lines.contains(FindingIdentity(finding)) ? BaselineMark::kKnown : BaselineMark::kNew;
  }
}

BaselineComparison MarkAgainstBaseline(json& document, const Baseline& baseline) {
  BaselineComparison comparison{baseline.file, 0, 0, {}};
  std::set<std::string> seen;
  std::set<std::string> families;
  EachIdentified(document, [&](json& result) {
    const std::string identity = result["identity"];
    const bool known = baseline.lines.contains(identity);
    result["baseline"] = known ? "known" : "new";
    families.insert(Family(identity));
    if (!seen.insert(identity).second) return;
    ++(known ? comparison.known : comparison.fresh);
  });
  for (const char* mode : {"sweep", "fuzz", "lint", "matrix"}) {
    if (document.contains(mode)) families.insert(mode);
  }
  json fixed = json::array();
  for (const auto& [identity, line] : baseline.lines) {
    if (seen.contains(identity) || !families.contains(Family(identity))) continue;
    comparison.fixed.emplace_back(identity, line);
    fixed.push_back({{"identity", identity}, {"line", line}});
  }
  document["baseline"] = {
      {"file", baseline.file}, {"new", comparison.fresh}, {"known", comparison.known}, {"fixed", fixed}};
  return comparison;
}

std::string BaselineText(const BaselineComparison& comparison) {
  std::string text = "\nAgainst the baseline " + comparison.file + ": " + std::to_string(comparison.fresh) + " new, " +
                     std::to_string(comparison.known) + " known, " + std::to_string(comparison.fixed.size()) +
                     " fixed\n";
  for (const auto& [identity, line] : comparison.fixed) text += "  fixed  " + line + "\n";
  return text;
}

bool IsNew(const json& result) {
  if (result.value("baseline", "") == "known") return false;
  if (result.contains("identity") && result["identity"].get<std::string>().starts_with("lint:")) {
    return result.value("line", "").starts_with("Error: ");
  }
  return true;
}

}  // namespace hostsim::cli
