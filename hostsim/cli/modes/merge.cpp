// Merging the parts of a sharded run.
#include "hostsim/cli/modes/merge.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "hostsim/cli/modes/baseline.h"
#include "hostsim/cli/modes/fuzz.h"
#include "hostsim/cli/results/report.h"
#include "hostsim/cli/writers/json_text.h"
#include "hostsim/cli/writers/junit.h"
#include "hostsim/one_line.h"

namespace hostsim::cli {
namespace {

using nlohmann::json;

std::optional<std::size_t> PathIndex(const json& paths, const json& name) {
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (paths[i]["path"] == name) return i;
  }
  return std::nullopt;
}

// What the parts reached together: per path, each entry's failed ways are
// the union of the parts' (every part makes the plain runs, so the calls are
// the same); the fuzzed members' reach in the order of the merged members;
// a member or entry not called is one no part called.
json MergeCoverage(const std::vector<const json*>& parts, const char* mode, const json& mergedMembers) {
  json coverage = (*parts.front())[mode]["coverage"];
  auto calledByAll = [&](const char* list) {
    json kept = json::array();
    for (const json& name : coverage[list]) {
      bool everyPart = true;
      for (const json* part : parts) {
        const json& theirs = (*part)[mode]["coverage"][list];
        everyPart = everyPart && std::find(theirs.begin(), theirs.end(), name) != theirs.end();
      }
      if (everyPart) kept.push_back(name);
    }
    return kept;
  };
  coverage["membersNotCalled"] = calledByAll("membersNotCalled");
  if (coverage.contains("entriesNotCalled")) coverage["entriesNotCalled"] = calledByAll("entriesNotCalled");
  for (json& path : coverage["paths"]) {
    for (json& entry : path["entries"]) {
      std::set<std::string> ways;
      for (const json* part : parts) {
        for (const json& theirs : (*part)[mode]["coverage"]["paths"]) {
          if (theirs["path"] != path["path"]) continue;
          for (const json& other : theirs["entries"]) {
            if (other["entry"] != entry["entry"]) continue;
            for (const json& way : other["waysFailed"]) ways.insert(way.get<std::string>());
          }
        }
      }
      entry["waysFailed"] = ways;
    }
  }
  std::map<std::string, json> reach;
  for (const json* part : parts) {
    for (const json& member : (*part)[mode]["coverage"]["members"]) reach[member["member"].get<std::string>()] = member;
  }
  json members = json::array();
  for (const json& member : mergedMembers) {
    auto found = reach.find(member["member"].get<std::string>());
    if (found != reach.end()) members.push_back(found->second);
  }
  if (!mergedMembers.empty() || reach.empty()) coverage["members"] = members;
  return coverage;
}

// The parts, ordered by their index.
json MergeSweep(const std::vector<const json*>& parts) {
  json sweep = (*parts.front())["sweep"];
  json& paths = sweep["paths"];
  std::vector<json> findings;
  for (std::size_t s = 0; s < parts.size(); ++s) {
    const json& part = (*parts[s])["sweep"];
    if (s > 0) {
      sweep["runs"] = sweep["runs"].get<std::size_t>() + part["runs"].get<std::size_t>();
      for (std::size_t p = 0; p < paths.size() && p < part["paths"].size(); ++p) {
        for (const char* figure : {"runs", "runsWithFindings"}) {
          paths[p][figure] = paths[p][figure].get<std::size_t>() + part["paths"][p][figure].get<std::size_t>();
        }
        if (paths[p].contains("seconds") && part["paths"][p].contains("seconds")) {
          paths[p]["seconds"] = paths[p]["seconds"].get<double>() + part["paths"][p]["seconds"].get<double>();
        }
      }
    }
    for (const json& finding : part["findings"]) findings.push_back(finding);
  }
  // The plain runs' findings first, then each path's by the place of its failed call.
  auto key = [&](const json& finding) {
    const bool failed = finding["position"].is_number();
    return std::tuple(failed, failed ? PathIndex(paths, finding["path"]).value_or(paths.size()) : 0,
                      failed ? finding["position"].get<std::size_t>() : 0);
  };
  std::stable_sort(findings.begin(), findings.end(),
                   [&](const json& a, const json& b) { return key(a) < key(b); });
  sweep["findings"] = findings;
  if (sweep.contains("coverage")) sweep["coverage"] = MergeCoverage(parts, "sweep", json::array());
  return sweep;
}

json MergeFuzz(const std::vector<const json*>& parts) {
  json fuzz = (*parts.front())["fuzz"];
  json members = json::array();
  for (std::size_t k = 0;; ++k) {  // member k was part (k mod N)'s (k div N)-th
    const json& part = (*parts[k % parts.size()])["fuzz"]["members"];
    if (k / parts.size() >= part.size()) break;
    members.push_back(part[k / parts.size()]);
  }
  SetFuzzMembers(fuzz, members);
  if (fuzz.contains("coverage")) fuzz["coverage"] = MergeCoverage(parts, "fuzz", members);
  return fuzz;
}

// Each part's intervals begin in its own gaps: all of them in order, each
// ending where the next begins.
json MergeMatrix(const std::vector<const json*>& parts) {
  std::vector<json> rows;
  for (const json* part : parts) {
    for (const json& row : (*part)["matrix"]) rows.push_back(row);
  }
  auto order = [](const json& row) {
    const std::string version = row.value("version", "");
    if (version == "none") return -HUGE_VAL;
    if (version == "nan") return -1e300;
    return std::strtod(version.c_str(), nullptr);
  };
  std::stable_sort(rows.begin(), rows.end(), [&](const json& a, const json& b) { return order(a) < order(b); });
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].contains("below")) continue;
    rows[i]["below"] = i + 1 < rows.size() ? rows[i + 1]["version"] : json(nullptr);
  }
  return rows;
}

}  // namespace

std::variant<json, std::string> MergeDocuments(const std::vector<json>& parts, const std::vector<std::string>& names) {
  std::vector<const json*> ordered;
  std::string mode;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const json& part = parts[i];
    const std::string name = Echo(names[i]);
    if (!part.is_object() || !part.contains("schemaVersion")) return name + ": not a hostsim --json document";
    const std::string its = part.contains("sweep")  ? "sweep"
                            : part.contains("fuzz")   ? "fuzz"
                            : part.contains("matrix") ? "matrix"
                                                      : "";
    if (its.empty() || !part.contains("shard") || !part["shard"].is_object()) {
      return name + ": not a part of a --sweep, --fuzz or --matrix run with --shard";
    }
    const std::size_t count = part["shard"].value("count", std::size_t{0});
    const std::size_t index = part["shard"].value("index", std::size_t{0});
    if (ordered.empty()) {
      ordered.assign(count, nullptr);
      mode = its;
    }
    if (its != mode || count != ordered.size() || index < 1 || index > count) {
      return name + ": part " + std::to_string(index) + " of " + std::to_string(count) + " of a " + its +
             ", not of the " + mode + " in " + std::to_string(ordered.size()) + " parts the first names";
    }
    if (ordered[index - 1] != nullptr) return name + ": part " + std::to_string(index) + " is given twice";
    const json& first = parts.front();
    if (part.value("plugin", json()) != first.value("plugin", json()) ||
        (mode == "fuzz" && (part["fuzz"]["seed"] != first["fuzz"]["seed"] ||
                            part["fuzz"]["callsPerMember"] != first["fuzz"]["callsPerMember"]))) {
      return name + ": a part of another run than the first part's";
    }
    ordered[index - 1] = &part;
  }
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    if (ordered[i] == nullptr) {
      return "part " + std::to_string(i + 1) + " of " + std::to_string(ordered.size()) + " is missing";
    }
  }
  json merged = *ordered.front();
  merged.erase("shard");
  merged.erase("baseline");  // each part's compared only its own runs
  merged.erase("schemaVersion");
  merged.erase("hostsimVersion");
  if (mode == "sweep") {
    merged["sweep"] = MergeSweep(ordered);
  } else if (mode == "matrix") {
    merged["matrix"] = MergeMatrix(ordered);
  } else {
    merged["fuzz"] = MergeFuzz(ordered);
  }
  return merged;
}

RunResult RunMerge(const MergeRequest& request) {
  std::vector<json> parts;
  for (const std::string& file : request.documents) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in) return {kExitBadInput, "", Echo(file) + ": cannot read the file"};
    parts.push_back(ParseDocument(text.str()));
  }
  auto merged = MergeDocuments(parts, request.documents);
  if (auto* failure = std::get_if<std::string>(&merged)) return {kExitBadInput, "", *failure};
  json& document = std::get<json>(merged);
  ToolOptions options;
  options.baseline = request.baseline;
  options.junit = request.junit;
  options.plugin = document.value("plugin", "");
  options.sweep = document.contains("sweep");
  auto baseline = BaselineFor(options);
  if (auto* failure = std::get_if<std::string>(&baseline)) return {kExitBadInput, "", *failure};
  if (const std::optional<Baseline>& known = std::get<std::optional<Baseline>>(baseline)) {
    MarkAgainstBaseline(document, *known);
  }
  // A finding is new unless marked known: by this baseline, or by the parts' own.
  bool failed = false;
  if (document.contains("matrix")) {  // a version without a report, as the matrix itself fails on it
    for (const json& row : document["matrix"]) failed = failed || row.contains("failure");
  } else {
    const json& findings = options.sweep ? document["sweep"]["findings"] : document["fuzz"]["findings"];
    failed = std::any_of(findings.begin(), findings.end(), IsNew) ||
             (!options.sweep && !document["fuzz"]["failures"].empty());
  }
  if (std::optional<std::string> failure = WriteJUnit(options, document)) return {kExitOutputFailed, "", *failure};
  return {failed ? kExitFindings : kExitOk, DocumentText(Stamped(document)) + "\n", ""};
}

}  // namespace hostsim::cli
