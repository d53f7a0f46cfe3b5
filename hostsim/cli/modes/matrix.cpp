// The host-version matrix.
#include "hostsim/cli/modes/matrix.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "hostsim/cli/writers/counted.h"
#include "hostsim/cli/results/identity.h"
#include "hostsim/cli/results/report.h"
#include "hostsim/cli/writers/text_table.h"
#include "hostsim/cli/modes/version_search.h"

namespace hostsim::cli {
namespace {

using nlohmann::json;

const json* FindClass(const json& report, const std::string& name) {
  for (const json& registered : report["classes"]) {
    if (registered["name"] == name) return &registered;
  }
  return nullptr;
}

std::string Counts(const json& registered) {
  return std::to_string(registered["properties"].size()) + "/" + std::to_string(registered["methods"].size()) + "/" +
         std::to_string(registered["sharedMethods"].size()) + "/" + std::to_string(registered["constants"].size());
}

// "methods 0x308->0x4 x3": the flags of this row that the reference row has
// otherwise, entry by entry; a trimmed table compares its first entries.
std::string FlagDifferences(const json& registered, const json& reference) {
  std::string text;
  if (registered["flags"] != reference["flags"]) {
    text = "class " + Hex(reference["flags"]) + "->" + Hex(registered["flags"]);
  }
  for (const char* table : {"properties", "methods", "sharedProperties", "sharedMethods"}) {
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> changes;
    const json& mine = registered[table];
    const json& theirs = reference[table];
    for (std::size_t i = 0; i < mine.size() && i < theirs.size(); ++i) {
      std::uint32_t from = theirs[i]["flags"];
      std::uint32_t to = mine[i]["flags"];
      if (from != to) ++changes[{from, to}];
    }
    for (const auto& [change, count] : changes) {
      text += (text.empty() ? "" : ", ") + std::string(table) + " " + Hex(change.first) + "->" + Hex(change.second) +
              " x" + std::to_string(count);
    }
  }
  return text;
}

}  // namespace

std::string MatrixTable(const std::vector<VersionRun>& runs, bool onlyFailed) {
  if (runs.empty()) return "";
  const VersionRun& current = runs.back();
  std::vector<std::string> classNames;
  for (const VersionRun& run : runs) {
    if (!run.report) continue;
    for (const json& registered : (*run.report)["classes"]) {
      std::string name = registered["name"];
      if (std::find(classNames.begin(), classNames.end(), name) == classNames.end()) classNames.push_back(name);
    }
  }

  bool intervals = current.interval;
  TableRow heading = {intervals ? "From" : "Host"};
  if (intervals) heading.push_back("Below");
  heading.push_back("Level");
  heading.insert(heading.end(), classNames.begin(), classNames.end());
  heading.push_back("Flags that differ from " + current.version + (intervals ? " on" : ""));
  std::vector<TableRow> rows = {heading};
  for (const VersionRun& run : runs) {
    TableRow row = {run.version};
    if (intervals) row.push_back(run.below.empty() ? "-" : run.below);
    if (!run.report) {
      row.push_back("-");
      row.push_back("failed: " + run.failure);
      rows.push_back(row);
      continue;
    }
    const json& report = *run.report;
    row.push_back(report["interfaceLevel"].is_null() ? "none" : std::to_string(report["interfaceLevel"].get<int>()));
    std::string differences;
    for (const std::string& name : classNames) {
      const json* registered = FindClass(report, name);
      row.push_back(registered != nullptr ? Counts(*registered) : "absent");
      const json* reference = current.report ? FindClass(*current.report, name) : nullptr;
      if (registered == nullptr || reference == nullptr) continue;
      std::string changed = FlagDifferences(*registered, *reference);
      if (!changed.empty()) differences += (differences.empty() ? "" : "; ") + name + ": " + changed;
    }
    if (!run.failure.empty()) differences += (differences.empty() ? "" : "; ") + ("then: " + run.failure);  // 6
    row.push_back(differences.empty() ? "-" : differences);
    rows.push_back(row);
  }

  std::size_t loaded = 0;
  for (const VersionRun& run : runs) loaded += run.report ? 1 : 0;
  std::string what = intervals ? Counted(runs.size(), "host version interval", "host version intervals") +
                                     " (the sampled range " + std::to_string(kFirstSampledYear) +
                                     ".0 to the current host, bisected to thousandths, and none and nan), "
                               : Counted(runs.size(), "host version", "host versions") + ", ";
  std::string text = "Matrix: " + what + std::to_string(loaded) +
                     " loaded, " + Counted(classNames.size(), "class", "classes") + "; counts are " +
                     "properties/methods/shared methods/constants\n\n";
  if (onlyFailed) {
    text.pop_back();  // no table follows the first line
    for (const VersionRun& run : runs) {
      if (!run.report) text += "Failed: " + run.version + ": " + run.failure + "\n";
    }
    return text;
  }
  return text + AlignedRows(rows);
}

json MatrixDocument(const std::vector<VersionRun>& runs) {
  json rows = json::array();
  for (const VersionRun& run : runs) {
    json row = {{"version", run.version}, {"identity", MatrixRowIdentity(run.version)}};
    if (run.interval) row["below"] = run.below.empty() ? json(nullptr) : json(run.below);
    if (run.report) {
      row["report"] = *run.report;
    } else {
      row["failure"] = run.failure;
    }
    rows.push_back(std::move(row));
  }
  return {{"matrix", rows}};
}

}  // namespace hostsim::cli
