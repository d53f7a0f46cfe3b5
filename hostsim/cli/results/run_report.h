// The parts of a run's report that the modes act on, as values: each leak
// with its kind, handle and entry; each phase of the trace with its kind and
// the index of its call; each call's line and whether it raised. One JSON
// encoding of each, written and read back by the functions here, as
// hostsim.schema.json describes it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/vocabulary.h"

namespace hostsim::cli {

// "never-released", "released-twice", "used-after-release"
std::string_view LeakKindName(LeakKind kind);
std::optional<LeakKind> LeakKindNamed(std::string_view name);

// {"kind", "handle", "entry", "line"}
nlohmann::json LeakJson(const Leak& leak);
std::optional<Leak> LeakFromJson(const nlohmann::json& document);
nlohmann::json LeaksJson(const std::vector<Leak>& leaks);

// "missing", "empty", "throw", and back.
std::string FailureName(CallFailure failure);
std::optional<CallFailure> FailureNamed(std::string_view name);

// {"position", "kind", "entry", "arguments", "shown", "result", "thread", "failed"}
nlohmann::json TraceEntryJson(const TraceEntry& traced);
std::optional<TraceEntry> TraceEntryFromJson(const nlohmann::json& document);

enum class PhaseKind { kLoad, kCall };

// The host calls of one phase of a run: the load, or the call at `call` of
// the run's --call list.
struct TracedPhase {
  PhaseKind kind = PhaseKind::kLoad;
  std::optional<std::size_t> call;  // the index of its --call; none for the load
  std::string name;                 // "load", or the call as written
  std::vector<TraceEntry> entries;
  bool operator==(const TracedPhase&) const = default;
};

// Where a phase's entries stand in Host::Trace(), as the run marks them.
struct PhaseBounds {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The phases of a run from its trace: the first bounds are the load's, each
// next one the call of that index.
std::vector<TracedPhase> TracedPhases(const std::vector<TraceEntry>& trace, const std::vector<std::string>& calls,
                                      const std::vector<PhaseBounds>& bounds);

// {"phase", "kind", "call", "entries"}
nlohmann::json TracedPhaseJson(const TracedPhase& phase);
std::optional<TracedPhase> TracedPhaseFromJson(const nlohmann::json& document);

// A member call as the modes compare it.
struct CalledMember {
  std::string line;     // CallOutcome::Describe()
  bool raised = false;  // it raised an exception
  bool operator==(const CalledMember&) const = default;
};

// How much a check line (the plug-in's diagnostic line or the host's own
// check) matters, from the word it starts with: "Error: ", "Warning: ",
// "Note: "; any other line is information.
enum class Severity { kError, kWarning, kNote, kInformation };
Severity SeverityOf(std::string_view line);
// "error", "warning", "note", "information"
std::string_view SeverityName(Severity severity);

// What a child's report of one load and its calls holds for the modes.
struct ChildReport {
  std::vector<Leak> leaks;
  std::vector<CalledMember> calls;
  std::vector<TracedPhase> trace;  // with --trace
  bool operator==(const ChildReport&) const = default;
};

// The parts of a LoadReport (with "calls" and "trace" where the run made
// them); nullopt for a document that is not one.
std::optional<ChildReport> ChildReportFromJson(const nlohmann::json& document);

}  // namespace hostsim::cli
