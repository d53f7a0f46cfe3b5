// The run report's parts, written as JSON and read back.
#include "hostsim/cli/results/run_report.h"

#include <algorithm>
#include <iterator>

namespace hostsim::cli {
namespace {

using nlohmann::json;

constexpr std::string_view kLeakKindNames[] = {"never-released", "released-twice", "used-after-release"};
constexpr std::string_view kFailureNames[] = {"missing", "empty", "throw"};
static_assert(static_cast<std::size_t>(LeakKind::kUsedAfterRelease) + 1 == std::size(kLeakKindNames));
static_assert(static_cast<std::size_t>(CallFailure::kThrow) + 1 == std::size(kFailureNames));

template <typename Kind, std::size_t N>
std::optional<Kind> Named(const std::string_view (&names)[N], std::string_view name) {
  auto found = std::find(std::begin(names), std::end(names), name);
  if (found == std::end(names)) return std::nullopt;
  return static_cast<Kind>(found - std::begin(names));
}

}  // namespace

std::string_view LeakKindName(LeakKind kind) { return kLeakKindNames[static_cast<std::size_t>(kind)]; }
std::optional<LeakKind> LeakKindNamed(std::string_view name) { return Named<LeakKind>(kLeakKindNames, name); }

json LeakJson(const Leak& leak) {
  return {{"kind", LeakKindName(leak.kind)}, {"handle", leak.handle}, {"entry", leak.entry}, {"line", leak.line}};
}

std::optional<Leak> LeakFromJson(const json& document) {
  try {
    std::optional<LeakKind> kind = LeakKindNamed(document.at("kind").get<std::string>());
    if (!kind) return std::nullopt;
    return Leak{*kind, document.at("handle").get<std::string>(), document.at("entry").get<std::string>(),
                document.at("line").get<std::string>()};
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

json LeaksJson(const std::vector<Leak>& leaks) {
  json list = json::array();
  for (const Leak& leak : leaks) list.push_back(LeakJson(leak));
  return list;
}

Severity SeverityOf(std::string_view line) {
  if (line.starts_with("Error: ")) return Severity::kError;
  if (line.starts_with("Warning: ")) return Severity::kWarning;
  if (line.starts_with("Note: ")) return Severity::kNote;
  return Severity::kInformation;
}

std::string_view SeverityName(Severity severity) {
  constexpr std::string_view kNames[] = {"error", "warning", "note", "information"};
  return kNames[static_cast<std::size_t>(severity)];
}

std::string FailureName(CallFailure failure) { return std::string(kFailureNames[static_cast<std::size_t>(failure)]); }
std::optional<CallFailure> FailureNamed(std::string_view name) { return Named<CallFailure>(kFailureNames, name); }

json TraceEntryJson(const TraceEntry& traced) {
  return {{"position", traced.position},
          {"kind", traced.kind == CountedKind::kLookUp ? "look-up" : "call"},
          {"entry", traced.entry},
          {"arguments", traced.arguments},
          {"shown", traced.shown},
          {"result", traced.result},
          {"thread", traced.thread},
          {"failed", traced.failed ? json(FailureName(*traced.failed)) : json(nullptr)}};
}

std::optional<TraceEntry> TraceEntryFromJson(const json& document) {
  try {
    TraceEntry traced;
    traced.position = document.at("position").get<std::size_t>();
    const std::string kind = document.at("kind").get<std::string>();
    if (kind != "look-up" && kind != "call") return std::nullopt;
    traced.kind = kind == "look-up" ? CountedKind::kLookUp : CountedKind::kCall;
    traced.entry = document.at("entry").get<std::string>();
    traced.arguments = document.at("arguments").get<std::vector<std::string>>();
    traced.shown = document.at("shown").get<std::vector<std::string>>();
    traced.result = document.at("result").get<std::string>();
    traced.thread = document.at("thread").get<int>();
    if (!document.at("failed").is_null()) {
      traced.failed = FailureNamed(document["failed"].get<std::string>());
      if (!traced.failed) return std::nullopt;
    }
    return traced;
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

std::vector<TracedPhase> TracedPhases(const std::vector<TraceEntry>& trace, const std::vector<std::string>& calls,
                                      const std::vector<PhaseBounds>& bounds) {
  std::vector<TracedPhase> phases;
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    TracedPhase phase;
    if (i > 0) {
      phase.kind = PhaseKind::kCall;
      phase.call = i - 1;
    }
    phase.name = i == 0 ? "load" : i - 1 < calls.size() ? calls[i - 1] : "";
    const std::size_t end = std::min(bounds[i].end, trace.size());
    for (std::size_t k = bounds[i].begin; k < end; ++k) phase.entries.push_back(trace[k]);
    phases.push_back(std::move(phase));
  }
  return phases;
}

json TracedPhaseJson(const TracedPhase& phase) {
  json entries = json::array();
  for (const TraceEntry& traced : phase.entries) entries.push_back(TraceEntryJson(traced));
  return {{"phase", phase.name},
          {"kind", phase.kind == PhaseKind::kLoad ? "load" : "call"},
          {"call", phase.call ? json(*phase.call) : json(nullptr)},
          {"entries", std::move(entries)}};
}

std::optional<TracedPhase> TracedPhaseFromJson(const json& document) {
  try {
    TracedPhase phase;
    const std::string kind = document.at("kind").get<std::string>();
    if (kind != "load" && kind != "call") return std::nullopt;
    phase.kind = kind == "load" ? PhaseKind::kLoad : PhaseKind::kCall;
    if (!document.at("call").is_null()) phase.call = document["call"].get<std::size_t>();
    if ((phase.kind == PhaseKind::kCall) != phase.call.has_value()) return std::nullopt;
    phase.name = document.at("phase").get<std::string>();
    for (const json& entry : document.at("entries")) {
      std::optional<TraceEntry> traced = TraceEntryFromJson(entry);
      if (!traced) return std::nullopt;
      phase.entries.push_back(std::move(*traced));
    }
    return phase;
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

std::optional<ChildReport> ChildReportFromJson(const json& document) {
  try {
    if (!document.is_object()) return std::nullopt;
    ChildReport report;
    for (const json& item : document.at("leaks")) {
      std::optional<Leak> leak = LeakFromJson(item);
      if (!leak) return std::nullopt;
      report.leaks.push_back(std::move(*leak));
    }
    if (document.contains("calls")) {
      for (const json& call : document["calls"]) {
        report.calls.push_back({call.at("line").get<std::string>(), !call.at("raised").empty()});
      }
    }
    if (document.contains("trace")) {
      for (const json& item : document["trace"]) {
        std::optional<TracedPhase> phase = TracedPhaseFromJson(item);
        if (!phase) return std::nullopt;
        report.trace.push_back(std::move(*phase));
      }
    }
    return report;
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

}  // namespace hostsim::cli
