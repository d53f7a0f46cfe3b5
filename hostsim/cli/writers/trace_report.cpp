// --trace written out.
#include "hostsim/cli/writers/trace_report.h"

#include <algorithm>

namespace hostsim::cli {

using nlohmann::json;

std::string FailureName(CallFailure failure) {
  switch (failure) {
    case CallFailure::kMissing: return "missing";
    case CallFailure::kEmpty: return "empty";
    case CallFailure::kThrow: return "throw";
  }
  return "throw";
}

namespace {

json EntryReport(const TraceEntry& traced) {
  return {{"position", traced.position},
          {"kind", traced.kind == CountedKind::kLookUp ? "look-up" : "call"},
          {"entry", traced.entry},
          {"arguments", traced.arguments},
          {"shown", traced.shown},
          {"result", traced.result},
          {"thread", traced.thread},
          {"failed", traced.failed ? json(FailureName(*traced.failed)) : json(nullptr)}};
}

std::string EntryLine(const json& entry) {
  std::string shown;
  for (const json& argument : entry["shown"]) shown += (shown.empty() ? "" : ", ") + argument.get<std::string>();
  std::string line = entry["kind"] == "look-up" ? "look-up " + shown
                                                : entry["entry"].get<std::string>() + "(" + shown + ")";
  const std::string result = entry["result"];
  if (!result.empty()) line += " -> " + result;
  if (!entry["failed"].is_null()) line += "  [failed: " + entry["failed"].get<std::string>() + "]";
  std::string position = std::to_string(entry["position"].get<std::size_t>());
  position.insert(0, position.size() < 6 ? 6 - position.size() : 0, ' ');
  return position + "  thread " + std::to_string(entry["thread"].get<int>()) + "  " + line;
}

}  // namespace

json TraceReport(const std::vector<TraceEntry>& trace, const std::vector<TracePhase>& phases) {
  json report = json::array();
  for (const TracePhase& phase : phases) {
    json entries = json::array();
    for (std::size_t i = phase.begin; i < std::min(phase.end, trace.size()); ++i) entries.push_back(EntryReport(trace[i]));
    report.push_back({{"phase", phase.name}, {"entries", std::move(entries)}});
  }
  return report;
}

std::string TraceHeading(const std::string& phase, std::optional<std::size_t> count) {
  return "\nHost calls " + (phase == "load" ? std::string("while loading") : "during " + phase) +
         (count ? " (" + std::to_string(*count) + ")" : std::string()) + "\n";
}

std::string TraceEntryLine(const TraceEntry& traced) { return EntryLine(EntryReport(traced)); }

std::string TraceText(const json& report) {
  std::string text;
  for (const json& phase : report) {
    text += TraceHeading(phase["phase"], phase["entries"].size());
    for (const json& entry : phase["entries"]) text += EntryLine(entry) + "\n";
  }
  return text;
}

}  // namespace hostsim::cli
