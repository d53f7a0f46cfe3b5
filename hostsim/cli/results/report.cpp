// The JSON document of one load and of each member call.
#include "hostsim/cli/results/report.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "hostsim/cli/modes/declaration_checks.h"
#include "hostsim/cli/modes/record_checks.h"
#include "hostsim/cli/results/run_report.h"
#include "hostsim/declaration.h"
#include "hostsim/one_line.h"

namespace hostsim::cli {
namespace {

using nlohmann::json;

std::string AccessorKind(void* accessor) {
  if (accessor == nullptr) return "none";
  return accessor == kStoredValueAccessor ? "stored" : "function";
}

std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// How many members share each name, in the order the member lookup counts
// them, so that the listing can show "name#2" where a name repeats.
struct OverloadCounter {
  std::map<std::string, int> total;
  std::map<std::string, int> seen;

  explicit OverloadCounter(const RegisteredClass& registered) {
    for (const PropertyView& property : registered.properties) ++total[LowerCase(property.name)];
    for (const MethodView& method : registered.methods) ++total[LowerCase(MemberName(method.declaration))];
    for (const PropertyView& property : registered.sharedProperties) ++total[LowerCase(property.name)];
    for (const MethodView& method : registered.sharedMethods) ++total[LowerCase(MemberName(method.declaration))];
  }
  void Mark(json& entry, const std::string& name) {
    std::string key = LowerCase(name);
    int index = ++seen[key];
    if (total[key] > 1) entry["overload"] = index;
  }
};

json PropertiesReport(const std::vector<PropertyView>& properties, OverloadCounter& overloads) {
  json list = json::array();
  for (const PropertyView& property : properties) {
    json entry = {{"name", property.name},
                  {"type", property.type},
                  {"flags", property.flags},
                  {"getter", AccessorKind(property.getter)},
                  {"setter", AccessorKind(property.setter)},
                  {"param", property.param},
                  {"access", PropertyAccess(property)}};
    overloads.Mark(entry, property.name);
    list.push_back(std::move(entry));
  }
  return list;
}

json MethodsReport(const std::vector<MethodView>& methods, OverloadCounter& overloads) {
  json list = json::array();
  for (const MethodView& method : methods) {
    json entry = {{"declaration", method.declaration},
                  {"flags", method.flags},
                  {"function", method.function != nullptr},
                  {"assignable", method.setterFunction != nullptr}};
    overloads.Mark(entry, MemberName(method.declaration));
    list.push_back(std::move(entry));
  }
  return list;
}

json ClassReport(const RegisteredClass& registered) {
  OverloadCounter overloads(registered);
  json entry = {{"name", registered.name},
                {"superclass", registered.superclassName ? json(*registered.superclassName) : json(nullptr)},
                {"flags", registered.flags},
                {"dataSize", registered.dataSize},
                {"version", registered.version},
                {"eventCount", registered.eventCount},
                {"delegateCount", registered.delegateCount}};
  entry["properties"] = PropertiesReport(registered.properties, overloads);
  entry["methods"] = MethodsReport(registered.methods, overloads);
  entry["sharedProperties"] = PropertiesReport(registered.sharedProperties, overloads);
  entry["sharedMethods"] = MethodsReport(registered.sharedMethods, overloads);
  entry["constants"] = registered.constants;
  return entry;
}

json ValueReport(const Value& value) {
  struct Writer {
    json operator()(Nil) const { return nullptr; }
    json operator()(std::int64_t integer) const { return integer; }
    json operator()(double real) const { return std::isfinite(real) ? json(real) : json(std::to_string(real)); }
    json operator()(bool flag) const { return flag; }
    json operator()(const std::string& bytes) const { return bytes; }
    json operator()(ObjectRef) const { return "object"; }
    json operator()(const EncodedText& text) const { return text.bytes; }
  };
  return std::visit(Writer{}, value);
}

}  // namespace

std::string Hex(std::uint64_t value) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "0x%llX", static_cast<unsigned long long>(value));
  return buffer;
}

std::string PropertyAccess(const PropertyView& property) {
  std::string offset = std::to_string(property.param);
  bool readStored = property.getter == kStoredValueAccessor;
  bool writeStored = property.setter == kStoredValueAccessor;
  std::string access = property.getter == nullptr ? "no getter" : property.setter == nullptr ? "read-only" : "read-write";
  if (readStored && (writeStored || property.setter == nullptr)) return access + ", stored at offset " + offset;
  if (readStored) return access + ", read at offset " + offset;
  if (writeStored) return access + ", written at offset " + offset;
  return access;
}

json LoadReport(Host& host, const ToolOptions& options) {
  std::optional<double> version = HostOptionsFor(options).version;
  std::string versionText = options.hostVersion;
  if (versionText == "current") {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", kCurrentHostVersion);
    versionText = buffer;
  }
  json report;
  report["plugin"] = options.plugin;
  report["host"] = {{"version", version && std::isfinite(*version) ? json(*version) : json(nullptr)},
                    {"versionText", versionText},
                    {"runtime", options.runtime},
                    {"missingEntries", options.missingEntries},
                    {"environment", options.environment}};
  std::optional<std::int32_t> level = host.ReportedLevel();
  report["interfaceLevel"] = level ? json(*level) : json(nullptr);
  report["classes"] = json::array();
  for (const RegisteredClass& registered : host.Classes()) report["classes"].push_back(ClassReport(registered));
  report["hostChecks"] = json::array();
  for (const RegisteredClass& registered : host.Classes()) {
    for (std::string& line : CheckRegisteredClass(registered)) report["hostChecks"].push_back(std::move(line));
  }
  for (std::string& line : CheckDeclarations(host.Classes(), options.knownTypes)) {
    report["hostChecks"].push_back(std::move(line));
  }
  report["unplayedEntries"] = host.UnplayedLookUps();
  for (const std::string& name : host.UnplayedLookUps()) {
    report["hostChecks"].push_back("Note: the plug-in looked up " + Echo(name) + ", an entry hostsim does not play: "
                                   "it got null, so what the plug-in does with that entry is not exercised (host)");
  }
  for (const std::string& name : host.LateRegistrations()) {
    report["hostChecks"].push_back("Error: " + name + " was registered after REALPluginMain returned, which the host "
                                   "refuses (host)");
  }
  CapturedLines log = host.CapturedLog();
  CapturedLines output = host.CapturedOutput();
  report["log"] = log.lines;
  report["output"] = output.lines;
  auto counts = [](const NotKept& notKept) { return json{{"lines", notKept.lines}, {"bytes", notKept.bytes}}; };
  report["notKept"] = {{"log", counts(log.notKept)}, {"output", counts(output.notKept)}};
  report["leaks"] = LeaksJson(host.Leaks().leaks);
  if (options.countVersionCalls) report["versionCalls"] = host.CallCount("REALGetRBVersion");
  return report;
}

json Stamped(json document) {
  document["schemaVersion"] = kJsonSchemaVersion;
  document["hostsimVersion"] = HOSTSIM_VERSION;
  return document;
}

json CallReport(const CallOutcome& outcome) {
  json raised = json::array();
  for (const RaisedException& exception : outcome.raised) {
    raised.push_back({{"class", exception.className},
                      {"message", exception.message ? json(*exception.message) : json(nullptr)},
                      {"errorNumber", exception.errorNumber ? json(*exception.errorNumber) : json(nullptr)}});
  }
  return {{"call", outcome.call},
          {"resultType", outcome.resultType},
          {"result", ValueReport(outcome.result)},
          {"resultText", outcome.resultText},
          {"raised", raised},
          {"line", outcome.Describe()}};
}

}  // namespace hostsim::cli
