// Two builds' documents compared version by version.
#include "hostsim/cli/modes/diff.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "hostsim/cli/results/report.h"
#include "hostsim/cli/writers/counted.h"
#include "hostsim/cli/writers/json_text.h"
#include "hostsim/declaration.h"
#include "hostsim/one_line.h"

namespace hostsim::cli {
namespace {

using nlohmann::json;

// One row of a document: the version it begins at, where the next begins
// ("" for the last or a single version), and what the host saw there.
struct Row {
  std::string version;
  bool interval = false;
  std::string below;
  const json* report = nullptr;  // null: no report at that version
};

std::optional<std::vector<Row>> RowsOf(const json& document) {
  std::vector<Row> rows;
  if (document.contains("matrix") && document["matrix"].is_array()) {
    for (const json& row : document["matrix"]) {
      Row one{row.value("version", ""), row.contains("below"), "", nullptr};
      if (row.contains("below") && row["below"].is_string()) one.below = row["below"];
      if (row.contains("report") && row["report"].is_object()) one.report = &row["report"];
      rows.push_back(one);
    }
    return rows;
  }
  if (document.contains("classes") && document.contains("host")) {  // a listing: what one host version sees
    rows.push_back({document["host"].value("versionText", "current"), false, "", &document});
    return rows;
  }
  return std::nullopt;
}

// none, then nan, then the numbers.
double Order(const std::string& version) {
  if (version == "none") return -HUGE_VAL;
  if (version == "nan") return -1e300;
  return std::strtod(version.c_str(), nullptr);
}

const Row* Covering(const std::vector<Row>& rows, const std::string& version) {
  for (const Row& row : rows) {
    if (row.version == version) return &row;
    const bool numbered = version != "none" && version != "nan" && row.version != "none" && row.version != "nan";
    if (numbered && row.interval && Order(row.version) <= Order(version) &&
        (row.below.empty() || Order(version) < Order(row.below))) {
      return &row;
    }
  }
  return nullptr;
}

using Members = std::map<std::string, std::pair<std::string, std::string>>;  // key -> declaration, flags

// Each member of a class by its kind and name (and overload), with its declaration and flags.
Members MembersOf(const json& registered) {
  Members members;
  auto add = [&](const char* list, const char* kind, bool property) {
    for (const json& member : registered.value(list, json::array())) {
      const std::string name = property ? member.value("name", "") : MemberName(member.value("declaration", ""));
      std::string key = std::string(kind) + " " + name;
      if (member.contains("overload")) key += "#" + member["overload"].dump();
      const std::string declaration =
          property ? name + " as " + member.value("type", "") : member.value("declaration", "");
      members[key] = {declaration, Hex(member.value("flags", 0u))};
    }
  };
  add("properties", "property", true);
  add("methods", "method", false);
  add("sharedProperties", "shared property", true);
  add("sharedMethods", "shared method", false);
  return members;
}

std::map<std::string, std::string> ConstantsOf(const json& registered) {
  std::map<std::string, std::string> constants;
  for (const json& constant : registered.value("constants", json::array())) {
    const std::string text = constant.is_string() ? constant.get<std::string>() : constant.dump();
    constants[text.substr(0, text.find(" = "))] = text;
  }
  return constants;
}

std::map<std::string, const json*> ClassesOf(const json& report) {
  std::map<std::string, const json*> classes;
  for (const json& registered : report["classes"]) classes[registered.value("name", "")] = &registered;
  return classes;
}

// What changes from one report to the other at one version.
std::vector<Difference> Compare(const json& old, const json& fresh) {
  std::vector<Difference> found;
  const auto oldClasses = ClassesOf(old);
  const auto newClasses = ClassesOf(fresh);
  for (const auto& [name, registered] : oldClasses) {
    if (!newClasses.contains(name)) found.push_back({"removed", "class", name, name, "", {}});
  }
  for (const auto& [name, registered] : newClasses) {
    if (!oldClasses.contains(name)) {
      found.push_back({"added", "class", name, "", name, {}});
      continue;
    }
    const json& before = *oldClasses.at(name);
    if (before.value("flags", 0u) != registered->value("flags", 0u)) {
      found.push_back(
          {"changed", "flags", name, Hex(before.value("flags", 0u)), Hex(registered->value("flags", 0u)), {}});
    }
    const Members oldMembers = MembersOf(before);
    const Members newMembers = MembersOf(*registered);
    for (const auto& [key, shown] : oldMembers) {
      const std::size_t space = key.rfind(' ');
      const std::string what = key.substr(0, space);
      const std::string member = name + "." + key.substr(space + 1);
      auto now = newMembers.find(key);
      if (now == newMembers.end()) {
        found.push_back({"removed", what, member, shown.first, "", {}});
      } else if (now->second.first != shown.first) {
        found.push_back({"changed", what, member, shown.first, now->second.first, {}});
      } else if (now->second.second != shown.second) {
        found.push_back({"changed", "flags", member, shown.second, now->second.second, {}});
      }
    }
    for (const auto& [key, shown] : newMembers) {
      const std::size_t space = key.rfind(' ');
      if (!oldMembers.contains(key)) {
        found.push_back({"added", key.substr(0, space), name + "." + key.substr(space + 1), "", shown.first, {}});
      }
    }
    const auto oldConstants = ConstantsOf(before);
    const auto newConstants = ConstantsOf(*registered);
    for (const auto& [constant, text] : oldConstants) {
      auto now = newConstants.find(constant);
      if (now == newConstants.end()) {
        found.push_back({"removed", "constant", name + "." + constant, text, "", {}});
      } else if (now->second != text) {
        found.push_back({"changed", "constant", name + "." + constant, text, now->second, {}});
      }
    }
    for (const auto& [constant, text] : newConstants) {
      if (!oldConstants.contains(constant)) found.push_back({"added", "constant", name + "." + constant, "", text, {}});
    }
  }
  return found;
}

std::optional<json> ReadDocument(const std::string& file, std::string& failure) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in) {
    failure = Echo(file) + ": cannot read the file";
    return std::nullopt;
  }
  json document = ParseDocument(text.str());
  if (!document.is_object() || !document.contains("schemaVersion")) {
    failure = Echo(file) + ": not a hostsim --json document";
    return std::nullopt;
  }
  return document;
}

std::string DifferenceLine(const Difference& difference) {
  std::string line = difference.change + " " + difference.what + " " + difference.name;
  if (difference.change == "changed") line += ": " + difference.old + " -> " + difference.fresh;
  else if (difference.what != "class") line += ": " + (difference.old.empty() ? difference.fresh : difference.old);
  std::string at;
  for (const std::string& version : difference.versions) at += (at.empty() ? "" : ", ") + version;
  return line + "  (at " + at + ")";
}

}  // namespace

std::variant<std::vector<Difference>, std::string> Differences(const json& old, const json& fresh) {
  std::optional<std::vector<Row>> oldRows = RowsOf(old);
  std::optional<std::vector<Row>> newRows = RowsOf(fresh);
  if (!oldRows || !newRows) return std::string("not a --matrix --json document or a --json listing");
  // Two listings are compared whatever versions they were made at; a listing
  // and a matrix, at the listing's version.
  if (!old.contains("matrix") && !fresh.contains("matrix")) (*newRows)[0].version = (*oldRows)[0].version;
  std::vector<std::string> versions;
  for (const auto* rows : {&*oldRows, &*newRows}) {
    for (const Row& row : *rows) {
      if (std::find(versions.begin(), versions.end(), row.version) == versions.end()) versions.push_back(row.version);
    }
  }
  std::stable_sort(versions.begin(), versions.end(),
                   [](const std::string& a, const std::string& b) { return Order(a) < Order(b); });
  std::vector<Difference> differences;
  for (std::size_t v = 0; v < versions.size(); ++v) {
    const Row* before = Covering(*oldRows, versions[v]);
    const Row* after = Covering(*newRows, versions[v]);
    if (before == nullptr || after == nullptr || before->report == nullptr || after->report == nullptr) continue;
    std::string seen = versions[v];
    if (after->interval && before->interval && versions[v] != "none" && versions[v] != "nan") {
      const bool last = v + 1 == versions.size();
      seen += last ? " on" : " up to " + versions[v + 1];
    }
    for (Difference& found : Compare(*before->report, *after->report)) {
      auto same = std::find_if(differences.begin(), differences.end(), [&](const Difference& known) {
        return known.change == found.change && known.what == found.what && known.name == found.name &&
               known.old == found.old && known.fresh == found.fresh;
      });
      if (same == differences.end()) {
        found.versions = {seen};
        differences.push_back(std::move(found));
      } else {
        same->versions.push_back(seen);
      }
    }
  }
  return differences;
}

RunResult RunDiff(const DiffRequest& request) {
  std::string failure;
  std::optional<json> old = ReadDocument(request.old, failure);
  if (!old) return {kExitBadInput, "", failure};
  std::optional<json> fresh = ReadDocument(request.fresh, failure);
  if (!fresh) return {kExitBadInput, "", failure};
  auto compared = Differences(*old, *fresh);
  if (auto* refused = std::get_if<std::string>(&compared)) return {kExitBadInput, "", *refused};
  const std::vector<Difference>& differences = std::get<std::vector<Difference>>(compared);
  const bool gone = std::any_of(differences.begin(), differences.end(), [](const Difference& d) { return d.Gone(); });
  RunResult result{gone ? kExitSomethingGone : kExitOk, "", ""};
  if (request.json) {
    json list = json::array();
    for (const Difference& d : differences) {
      list.push_back({{"change", d.change}, {"what", d.what}, {"name", d.name},
                      {"old", d.old.empty() ? json(nullptr) : json(d.old)},
                      {"new", d.fresh.empty() ? json(nullptr) : json(d.fresh)},
                      {"versions", d.versions}, {"gone", d.Gone()}});
    }
    result.output = DocumentText(Stamped({{"diff", {{"old", request.old}, {"new", request.fresh},
                                                     {"differences", list}, {"gone", gone}}}})) + "\n";
    return result;
  }
  std::size_t goneCount = 0;
  for (const Difference& d : differences) goneCount += d.Gone() ? 1 : 0;
  result.output = "Diff of " + request.old + " and " + request.fresh + ": " +
                  Counted(differences.size(), "difference", "differences") + ", " + std::to_string(goneCount) +
                  " of what an application built against the old uses gone\n";
  for (const Difference& d : differences) {
    result.output += std::string(d.Gone() ? "  gone  " : "        ") + DifferenceLine(d) + "\n";
  }
  return result;
}

}  // namespace hostsim::cli
