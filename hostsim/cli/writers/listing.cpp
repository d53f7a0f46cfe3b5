// Text listing of a load report.
#include "hostsim/cli/writers/listing.h"

#include <filesystem>

#include "hostsim/cli/writers/counted.h"
#include "hostsim/cli/results/report.h"
#include "hostsim/cli/writers/text_table.h"
#include "hostsim/output_lines.h"
#include "hostsim/utf8_path.h"

namespace hostsim::cli {
namespace {

using nlohmann::json;

std::string CallName(const json& member, const std::string& name) {
  return member.contains("overload") ? "call as " + name + "#" + std::to_string(member["overload"].get<int>()) : "";
}

std::string PropertySection(const std::string& title, const json& properties) {
  if (properties.empty()) return "";
  std::vector<TableRow> rows;
  for (const json& property : properties) {
    std::string name = property["name"];
    rows.push_back({Hex(property["flags"]), name + " as " + property["type"].get<std::string>(),
                    property["access"], CallName(property, name)});
  }
  return "  " + title + " (" + std::to_string(properties.size()) + "), flags first\n" + AlignedRows(rows, "    ");
}

std::string MethodSection(const std::string& title, const json& methods) {
  if (methods.empty()) return "";
  std::vector<TableRow> rows;
  for (const json& method : methods) {
    std::string declaration = method["declaration"];
    std::string notes;
    if (method["assignable"].get<bool>()) notes = "assignable";
    if (!method["function"].get<bool>()) notes += notes.empty() ? "no function" : ", no function";
    std::string name = declaration.substr(0, declaration.find_first_of(" ("));
    std::string callName = CallName(method, name);
    if (!callName.empty()) notes += notes.empty() ? callName : ", " + callName;
    rows.push_back({Hex(method["flags"]), declaration, notes});
  }
  return "  " + title + " (" + std::to_string(methods.size()) + "), flags first\n" + AlignedRows(rows, "    ");
}

std::string ClassSection(const json& registered) {
  std::string heading = "Class " + registered["name"].get<std::string>();
  if (!registered["superclass"].is_null()) heading += " inherits " + registered["superclass"].get<std::string>();
  std::vector<TableRow> facts = {{heading, "flags " + Hex(registered["flags"]),
                                  "instance data " + std::to_string(registered["dataSize"].get<std::uint64_t>()) +
                                      " bytes",
                                  "record version " + std::to_string(registered["version"].get<std::uint32_t>())}};
  std::string text = AlignedRows(facts);
  text += PropertySection("Properties", registered["properties"]);
  text += MethodSection("Methods", registered["methods"]);
  text += PropertySection("Shared properties", registered["sharedProperties"]);
  text += MethodSection("Shared methods", registered["sharedMethods"]);
  const json& constants = registered["constants"];
  if (!constants.empty()) {
    text += "  Constants (" + std::to_string(constants.size()) + ")\n";
    for (const json& constant : constants) text += "    " + constant.get<std::string>() + "\n";
  }
  std::uint64_t events = registered["eventCount"];
  std::uint64_t delegates = registered["delegateCount"];
  if (events != 0 || delegates != 0) {
    text += "  " + Counted(events, "event", "events") + ", " + Counted(delegates, "delegate", "delegates") + "\n";
  }
  return text;
}

std::string LevelText(const json& report) {
  return report["interfaceLevel"].is_null() ? "not reported" : std::to_string(report["interfaceLevel"].get<int>());
}

}  // namespace

std::string HostDescription(const json& host) {
  std::string text = "host " + host["versionText"].get<std::string>();
  if (host["versionText"] == "none") text = "host without REALGetRBVersion";
  text += host["runtime"].get<bool>() ? " (built application)" : " (development environment)";
  return text;
}

std::string LinesSection(const std::string& title, const json& lines, const json& notKept, std::size_t first,
                         const std::string& whenEmpty) {
  std::string dropped = NotKeptText({notKept["lines"].get<std::uint64_t>(), notKept["bytes"].get<std::uint64_t>()});
  std::size_t shown = lines.size() > first ? lines.size() - first : 0;
  if (shown == 0 && dropped.empty() && whenEmpty.empty()) return "";
  std::string text = title + " (" + std::to_string(shown) + ")\n";
  for (std::size_t i = first; i < lines.size(); ++i) text += "  " + lines[i].get<std::string>() + "\n";
  if (shown == 0 && dropped.empty()) text += "  " + whenEmpty + "\n";
  if (!dropped.empty()) text += "  " + dropped + "\n";
  return text;
}

std::string LeakSection(const json& report) {
  if (report["leaks"].empty()) return "Leaks: none\n";
  std::string text = "Leaks (" + std::to_string(report["leaks"].size()) + ")\n";
  for (const json& leak : report["leaks"]) text += "  " + leak["line"].get<std::string>() + "\n";
  return text;
}

std::string Listing(const json& report) {
  const json& classes = report["classes"];
  const json& log = report["log"];
  std::string plugin = Utf8FileName(report["plugin"].get<std::string>());
  std::string text = plugin + ": " + Counted(classes.size(), "class", "classes") + " registered at " +
                     HostDescription(report["host"]) + ", interface level " + LevelText(report) + ", " +
                     Counted(log.size(), "diagnostic line", "diagnostic lines") + ", " +
                     (report["leaks"].empty() ? std::string("no leaks") : Counted(report["leaks"].size(), "leak", "leaks")) +
                     "\n\n";

  std::vector<TableRow> host = {{"Plug-in", report["plugin"]},
                                {"Host", HostDescription(report["host"])},
                                {"Interface level", LevelText(report)}};
  if (!report["host"]["missingEntries"].empty()) {
    std::string missing;
    for (const json& entry : report["host"]["missingEntries"]) {
      missing += (missing.empty() ? "" : ", ") + entry.get<std::string>();
    }
    host.push_back({"Missing entries", missing});
  }
  if (!report["host"]["environment"].empty()) {
    std::string environment;
    for (const json& setting : report["host"]["environment"]) {
      environment += (environment.empty() ? "" : " ") + setting.get<std::string>();
    }
    host.push_back({"Environment", environment});
  }
  text += AlignedRows(host) + "\n";

  for (const json& registered : classes) text += ClassSection(registered) + "\n";

  text += LinesSection("Diagnostic lines", log, report["notKept"]["log"], 0, "none");
  std::string output = LinesSection("Standard output of the plug-in", report["output"], report["notKept"]["output"]);
  if (!output.empty()) text += "\n" + output;
  const json& checks = report["hostChecks"];
  if (!checks.empty()) {
    text += "\nHost checks (" + std::to_string(checks.size()) + ")\n";
    for (const json& line : checks) text += "  " + line.get<std::string>() + "\n";
  }
  text += "\n" + LeakSection(report);
  return text;
}

}  // namespace hostsim::cli
