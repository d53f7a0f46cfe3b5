// --trace written out as text.
#include "hostsim/cli/writers/trace_report.h"

namespace hostsim::cli {

std::string TraceEntryLine(const TraceEntry& traced) {
  std::string shown;
  for (const std::string& argument : traced.shown) shown += (shown.empty() ? "" : ", ") + argument;
  std::string line = traced.kind == CountedKind::kLookUp ? "look-up " + shown : traced.entry + "(" + shown + ")";
  if (!traced.result.empty()) line += " -> " + traced.result;
  if (traced.failed) line += "  [failed: " + FailureName(*traced.failed) + "]";
  std::string position = std::to_string(traced.position);
  position.insert(0, position.size() < 6 ? 6 - position.size() : 0, ' ');
  return position + "  thread " + std::to_string(traced.thread) + "  " + line;
}

std::string TraceHeading(const std::string& phase, std::optional<std::size_t> count) {
  return "\nHost calls " + (phase == "load" ? std::string("while loading") : "during " + phase) +
         (count ? " (" + std::to_string(*count) + ")" : std::string()) + "\n";
}

std::string TraceText(const std::vector<TracedPhase>& phases) {
  std::string text;
  for (const TracedPhase& phase : phases) {
    text += TraceHeading(phase.name, phase.entries.size());
    for (const TraceEntry& traced : phase.entries) text += TraceEntryLine(traced) + "\n";
  }
  return text;
}

}  // namespace hostsim::cli
