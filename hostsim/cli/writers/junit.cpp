// JUnit XML from the tool's own documents.
#include "hostsim/cli/writers/junit.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "hostsim/cli/results/coverage.h"
#include "hostsim/cli/results/finding.h"
#include "hostsim/one_line.h"
#include "hostsim/utf8_path.h"

namespace hostsim::cli {
namespace {

using nlohmann::json;

// The time since the program started, near enough: this is set before main runs.
const std::chrono::steady_clock::time_point kStarted = std::chrono::steady_clock::now();

// Bytes that stand in XML 1.0 as they are: valid UTF-8 of characters XML
// allows (no control characters other than tab and line ends, no U+FFFE or
// U+FFFF); anything else is written \xHH, byte by byte.
std::string Escaped(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  auto hex = [&](unsigned char byte) { out += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 0xF]; };
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    switch (byte) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"': out += "&quot;"; continue;
      case '\'': out += "&apos;"; continue;
      default: break;
    }
    if (byte < 0x80) {
      if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
        hex(byte);
      } else {
        out += static_cast<char>(byte);
      }
      continue;
    }
    // Lead bytes: C2-DF two, E0-EF three, F0-F4 four; C0, C1 and F5-FF none.
    std::size_t length = byte >= 0xF5 ? 0 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (valid && length == 3) {  // no overlong forms, no surrogates, not U+FFFE or U+FFFF
      unsigned char second = static_cast<unsigned char>(text[i + 1]);
      unsigned char third = static_cast<unsigned char>(text[i + 2]);
      valid = !(byte == 0xE0 && second < 0xA0) && !(byte == 0xED && second >= 0xA0) &&
              !(byte == 0xEF && second == 0xBF && third >= 0xBE);
    }
    if (valid && length == 4) {
      unsigned char second = static_cast<unsigned char>(text[i + 1]);
      valid = !(byte == 0xF0 && second < 0x90) && !(byte == 0xF4 && second >= 0x90);
    }
    if (!valid) {
      hex(byte);
      continue;
    }
    out.append(text, i, length);
    i += length - 1;
  }
  return out;
}

struct TestCase {
  std::string name;
  std::optional<std::string> failure;  // the message; nullopt: passed
  std::string body;                    // the failure's text, or the passing case's output
  std::string type = "";               // the failure's kind: a finding kind, "error", "no-report", "not-fuzzed"
  std::optional<double> seconds = std::nullopt;  // the time of the case's own runs, where it has them
};

std::string XmlSeconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

std::string Seconds() {
  return XmlSeconds(std::chrono::duration<double>(std::chrono::steady_clock::now() - kStarted).count());
}

std::string Properties(const JUnitProperties& properties) {
  if (properties.empty()) return "";
  std::string xml = "    <properties>\n";
  for (const auto& [name, value] : properties) {
    xml += "      <property name=\"" + Escaped(name) + "\" value=\"" + Escaped(value) + "\"/>\n";
  }
  return xml + "    </properties>\n";
}

std::string Suite(const std::string& name, const std::vector<TestCase>& cases, const JUnitProperties& properties,
                  const std::string& seconds) {
  std::size_t failures = 0;
  for (const TestCase& test : cases) failures += test.failure ? 1 : 0;
  std::string xml = "  <testsuite name=\"" + Escaped(name) + "\" tests=\"" + std::to_string(cases.size()) +
                    "\" failures=\"" + std::to_string(failures) + "\" errors=\"0\" time=\"" + seconds + "\">\n" +
                    Properties(properties);
  for (const TestCase& test : cases) {
    xml += "    <testcase classname=\"" + Escaped(name) + "\" name=\"" + Escaped(test.name) + "\"";
    if (test.seconds) xml += " time=\"" + XmlSeconds(*test.seconds) + "\"";
    if (test.failure) {
      xml += ">\n      <failure message=\"" + Escaped(*test.failure) + "\" type=\"" + Escaped(test.type) + "\">" +
             Escaped(test.body) + "</failure>\n    </testcase>\n";
    } else if (!test.body.empty()) {
      xml += ">\n      <system-out>" + Escaped(test.body) + "</system-out>\n    </testcase>\n";
    } else {
      xml += "/>\n";
    }
  }
  return xml + "  </testsuite>\n";
}

// "at none, 2000.0 up to 2012.0": each interval a line was written in, with its end.
std::string LintVersions(const json& lint, const json& versions) {
  std::string text;
  for (const json& version : versions) {
    std::string part = version;
    for (const json& interval : lint.value("intervals", json::array())) {
      if (interval["version"] == version) part += interval["below"].is_string() ? " up to " + interval["below"].get<std::string>() : " on";
    }
    text += (text.empty() ? "at " : ", ") + part;
  }
  return text;
}

std::vector<TestCase> LintCases(const json& lint) {
  std::vector<TestCase> cases;
  for (const json& finding : lint["findings"]) {
    std::string line = finding["line"];
    std::string versions = LintVersions(lint, finding["versions"]);
    if (finding.value("baseline", "") == "known") {
      cases.push_back({line + " [known]", std::nullopt, versions + "; known in the baseline"});
    } else if (finding["severity"] == "error") {
      cases.push_back({line, line, versions, "error"});
    } else {
      cases.push_back({line, std::nullopt, versions});
    }
  }
  for (const json& failure : lint["failures"]) {
    cases.push_back({"host " + failure.get<std::string>(), failure, "", "no-report"});
  }
  if (cases.empty()) cases.push_back({"no check lines at any host version", std::nullopt, ""});
  return cases;
}

std::vector<TestCase> MatrixCases(const json& matrix) {
  std::vector<TestCase> cases;
  for (const json& row : matrix) {
    std::string name = "host " + row["version"].get<std::string>();
    if (row.contains("below")) name += row["below"].is_string() ? " up to " + row["below"].get<std::string>() : " on";
    if (row.contains("failure")) {
      cases.push_back({name, row["failure"].get<std::string>(), "", "no-report"});
      continue;
    }
    const json& report = row["report"];
    std::string seen = "interface level " +
                       (report["interfaceLevel"].is_null() ? std::string("none") : report["interfaceLevel"].dump());
    for (const json& registered : report["classes"]) seen += ", " + registered["name"].get<std::string>();
    cases.push_back({name, std::nullopt, seen});
  }
  return cases;
}

// Named by what makes a finding one of its own: its kind, path and, in a
// sweep, the failed host call K:WAY (a fuzz finding's path is its call).
TestCase FindingCase(const Finding& finding) {
  std::string name = std::string(FindingKindName(finding.kind)) + " in " + finding.path;
  if (finding.position) {
    name += " at " + std::to_string(*finding.position) + ":" + finding.way;
    if (!finding.failedCall.empty()) name += " (" + finding.failedCall + ")";
  }
  if (finding.baseline == BaselineMark::kKnown) {  // passes: only what is new fails against a baseline
    return {OneLine(name + " [known]", 400), std::nullopt,
            "known in the baseline: " + finding.detail + "\nreplay: " + ReplayCommand(finding.replay), "",
            finding.seconds};
  }
  return {OneLine(name, 400), finding.detail, "replay: " + ReplayCommand(finding.replay),
          std::string(FindingKindName(finding.kind)), finding.seconds};
}

// The findings of a document, read by the one reader of findings.
void AddFindingCases(const json& findings, std::vector<TestCase>& cases) {
  for (const json& item : findings) {
    if (std::optional<Finding> finding = FindingFromJson(item)) cases.push_back(FindingCase(*finding));
  }
}

std::vector<TestCase> SweepCases(const json& sweep) {
  std::vector<TestCase> cases;
  for (const json& path : sweep["paths"]) {
    if (path["runsWithFindings"].get<std::size_t>() == 0) {
      cases.push_back({"sweep of " + path["path"].get<std::string>(), std::nullopt,
                       path["runs"].dump() + " runs, " + path["hostCalls"].dump() + " host calls", "",
                       path["seconds"].get<double>()});
    }
  }
  AddFindingCases(sweep["findings"], cases);
  return cases;
}

std::vector<TestCase> FuzzCases(const json& fuzz) {
  std::vector<TestCase> cases;
  for (const json& member : fuzz["members"]) {
    if (member.contains("failure")) {
      cases.push_back(
          {"fuzz of " + member["member"].get<std::string>(), member["failure"].get<std::string>(), "", "not-fuzzed"});
    } else if (member["findings"].empty()) {
      cases.push_back({"fuzz of " + member["member"].get<std::string>(), std::nullopt, member["calls"].dump() + " calls"});
    }
  }
  AddFindingCases(fuzz["findings"], cases);
  return cases;
}

}  // namespace

std::string JUnitReport(const json& document, const std::string& plugin, const JUnitProperties& properties) {
  const std::string file = Utf8FileName(plugin);
  const std::string seconds = Seconds();
  std::string suites;
  auto suite = [&](const char* mode, const std::vector<TestCase>& cases) {
    JUnitProperties withCoverage = properties;
    if (document[mode].contains("coverage")) {
      for (auto& property : CoverageProperties(document[mode]["coverage"])) withCoverage.push_back(std::move(property));
    }
    suites += Suite(std::string("hostsim ") + mode + " " + file, cases, withCoverage, seconds);
  };
  if (document.contains("lint")) suite("lint", LintCases(document["lint"]));
  if (document.contains("matrix")) suite("matrix", MatrixCases(document["matrix"]));
  if (document.contains("sweep")) suite("sweep", SweepCases(document["sweep"]));
  if (document.contains("fuzz")) suite("fuzz", FuzzCases(document["fuzz"]));
  if (document.contains("baseline")) {  // what the baseline held and this run no longer shows
    std::vector<TestCase> fixed;
    for (const json& gone : document["baseline"]["fixed"]) {
      fixed.push_back({OneLine("fixed: " + gone["line"].get<std::string>(), 400), std::nullopt, gone["identity"]});
    }
    if (!fixed.empty()) suite("baseline", fixed);
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"hostsim\" time=\"" + seconds + "\">\n" +
         suites + "</testsuites>\n";
}

JUnitProperties RunProperties(const ToolOptions& options) {
  JUnitProperties properties = {{"plugin", options.plugin}, {"host-version", options.hostVersion}};
  if (options.runtime) properties.emplace_back("runtime", "true");
  for (const std::string& setting : options.environment) properties.emplace_back("env", setting);
  for (const std::string& entry : options.missingEntries) properties.emplace_back("missing", entry);
  for (const std::string& type : options.knownTypes) properties.emplace_back("known-type", type);
  properties.emplace_back("timeout", ExactSecondsText(options.timeoutSeconds));
  properties.emplace_back("memory-limit", std::to_string(MemoryLimitFor(options)));
  if (options.sweep) {
    properties.emplace_back("ways", options.failCall ? options.failCall->Text() : WayNames(options.sweepWays, ","));
  }
  if (options.fuzzCount) {
    properties.emplace_back("fuzz", std::to_string(*options.fuzzCount));
    properties.emplace_back("seed", std::to_string(options.fuzzSeed));
  }
  if (options.threads) {
    properties.emplace_back("threads", std::to_string(*options.threads));
    properties.emplace_back("repeat", std::to_string(options.repeat.value_or(kDefaultRepeat)));
  }
  if (options.versions) properties.emplace_back("versions", *options.versions);
  return properties;
}

std::optional<std::string> WriteJUnit(const ToolOptions& options, const json& document) {
  if (options.junit.empty()) return std::nullopt;
  std::ofstream file(options.junit, std::ios::binary | std::ios::trunc);
  if (file) file << JUnitReport(document, options.plugin, RunProperties(options));
  if (file) file.close();
  if (!file) return "--junit " + Echo(options.junit) + ": cannot write the file: " + std::strerror(errno);
  return std::nullopt;
}

}  // namespace hostsim::cli
