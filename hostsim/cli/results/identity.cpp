// Identities made from a result's fields, never from its text.
#include "hostsim/cli/results/identity.h"

namespace hostsim::cli {

std::string FindingIdentity(const Finding& finding) {
  const std::string kind(FindingKindName(finding.kind));
  if (finding.fuzz) return "fuzz:" + kind + ":" + finding.fuzz->member;
  std::string identity = "sweep:" + kind + ":" + finding.path;
  if (finding.position) {
    identity += ":" + finding.failedCall + "#" + std::to_string(finding.entryCall.value_or(0)) + ":" + finding.way;
  }
  return identity;
}

std::string LintIdentity(std::string_view line) { return "lint:" + std::string(line); }

std::string MatrixRowIdentity(std::string_view version) { return "matrix:" + std::string(version); }

std::string_view BaselineMarkName(BaselineMark mark) {
  switch (mark) {
    case BaselineMark::kNew: return "new";
    case BaselineMark::kKnown: return "known";
    case BaselineMark::kUnmarked: break;
  }
  return "";
}

BaselineMark BaselineMarkNamed(std::string_view name) {
  if (name == "new") return BaselineMark::kNew;
  if (name == "known") return BaselineMark::kKnown;
  return BaselineMark::kUnmarked;
}

}  // namespace hostsim::cli
