// Findings written out: their names, lines, replay commands and JSON.
#include "hostsim/cli/results/finding.h"

#include "hostsim/cli/results/identity.h"
#include "hostsim/cli/writers/counted.h"
#include "hostsim/one_line.h"

namespace hostsim::cli {

std::string_view FindingKindName(FindingKind kind) { return kFindingKindNames[static_cast<std::size_t>(kind)]; }

std::optional<FindingKind> FindingKindNamed(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kFindingKindNames); ++i) {
    if (kFindingKindNames[i] == name) return static_cast<FindingKind>(i);
  }
  return std::nullopt;
}

namespace {

// Quoted only where a shell would read it otherwise.
std::string ShellWord(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                             "0123456789-_./:=+,@%") == std::string::npos;
  if (plain) return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

FindingKind FindingKindOf(LeakKind kind) {
  switch (kind) {
    case LeakKind::kNeverReleased: return FindingKind::kLeakedHandle;
    case LeakKind::kReleasedTwice: return FindingKind::kReleasedTwice;
    case LeakKind::kUsedAfterRelease: return FindingKind::kUsedAfterRelease;
  }
  return FindingKind::kUsedAfterRelease;
}

std::string ReplayCommand(const std::vector<std::string>& arguments) {
  std::string command = "hostsim";
  for (const std::string& argument : arguments) command += " " + ShellWord(argument);
  return command;
}

std::string FindingLine(const Finding& finding) {
  std::string line = std::string(FindingKindName(finding.kind)) + " in " + finding.path;
  if (finding.position) {
    line += " at " + std::to_string(*finding.position) + ":" + finding.way;
    if (!finding.failedCall.empty()) line += " (" + finding.failedCall + ")";
  }
  line += ": " + finding.detail;
  if (finding.alike > 0) line += " (and " + Counted(finding.alike, "more way", "more ways") + " at that call)";
  return line;
}

nlohmann::json FindingJson(const Finding& finding) {
  nlohmann::json document = {
      {"kind", FindingKindName(finding.kind)},
      {"path", finding.path},
      {"position", finding.position ? nlohmann::json(*finding.position) : nlohmann::json(nullptr)},
      {"way", finding.way},
      {"failedCall", finding.failedCall},
      {"entry", finding.entry},
      {"entryCall", finding.entryCall ? nlohmann::json(*finding.entryCall) : nlohmann::json(nullptr)},
      {"identity", FindingIdentity(finding)},
      {"detail", finding.detail},
      {"replay", ReplayCommand(finding.replay)},
      {"replayArguments", finding.replay},
      {"alike", finding.alike},
      {"seconds", finding.seconds ? nlohmann::json(*finding.seconds) : nlohmann::json(nullptr)}};
  if (finding.baseline != BaselineMark::kUnmarked) document["baseline"] = BaselineMarkName(finding.baseline);
  if (finding.fuzz) {
    document["member"] = finding.fuzz->member;
    document["calls"] = finding.fuzz->calls;
    document["confirmed"] = finding.fuzz->confirmed;
    document["count"] = finding.fuzz->count;
    document["line"] = OneLine(FindingLine(finding), 400);
  }
  return document;
}

std::optional<Finding> FindingFromJson(const nlohmann::json& document) {
  try {
    std::optional<FindingKind> kind = FindingKindNamed(document.at("kind").get<std::string>());
    if (!kind) return std::nullopt;
    Finding finding;
    finding.kind = *kind;
    finding.path = document.at("path").get<std::string>();
    if (!document.at("position").is_null()) finding.position = document["position"].get<std::size_t>();
    finding.way = document.at("way").get<std::string>();
    finding.failedCall = document.at("failedCall").get<std::string>();
    finding.entry = document.at("entry").get<std::string>();
    if (!document.at("entryCall").is_null()) finding.entryCall = document["entryCall"].get<std::size_t>();
    finding.detail = document.at("detail").get<std::string>();
    finding.replay = document.at("replayArguments").get<std::vector<std::string>>();
    finding.alike = document.at("alike").get<std::size_t>();
    if (!document.at("seconds").is_null()) finding.seconds = document["seconds"].get<double>();
    if (document.contains("baseline")) finding.baseline = BaselineMarkNamed(document["baseline"].get<std::string>());
    if (document.contains("member")) {
      finding.fuzz = FuzzOrigin{document["member"].get<std::string>(),
                                document.at("calls").get<std::vector<std::string>>(),
                                document.at("confirmed").get<bool>(), document.at("count").get<std::size_t>()};
    }
    return finding;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace hostsim::cli
