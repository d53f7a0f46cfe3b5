// Findings written out: their names, lines, replay commands and JSON.
#include "hostsim/cli/finding.h"

namespace hostsim::cli {

std::string_view FindingKindName(FindingKind kind) { return kFindingKindNames[static_cast<std::size_t>(kind)]; }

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

FindingKind WrongHandleKind(std::string_view line) {
  const bool release = line.starts_with("REALUnlock") || line.starts_with("ReleaseString(") ||
                       line.starts_with("ReleaseObject(") || line.starts_with("ReleaseArray(");
  if (line.find("more often than") != std::string_view::npos ||
      (release && line.find("already released") != std::string_view::npos)) {
    return FindingKind::kReleasedTwice;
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
  if (finding.alike > 0) line += " (and " + std::to_string(finding.alike) + " more ways at that call)";
  return line;
}

nlohmann::json FindingJson(const Finding& finding) {
  return {{"kind", FindingKindName(finding.kind)},
          {"path", finding.path},
          {"position", finding.position ? nlohmann::json(*finding.position) : nlohmann::json(nullptr)},
          {"way", finding.way},
          {"failedCall", finding.failedCall},
          {"detail", finding.detail},
          {"replay", ReplayCommand(finding.replay)},
          {"replayArguments", finding.replay},
          {"alike", finding.alike}};
}

}  // namespace hostsim::cli
