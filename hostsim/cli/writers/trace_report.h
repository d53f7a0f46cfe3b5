// The host calls of a run (--trace) as JSON and as text, phase by phase: the
// load, then each --call.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/vocabulary.h"

namespace hostsim::cli {

// A phase of the run and where its entries stand in Host::Trace().
struct TracePhase {
  std::string name;  // "load", or the call as written
  std::size_t begin = 0;
  std::size_t end = 0;
};

// [{"phase", "entries": [{"position", "kind", "entry", "arguments", "shown",
// "result", "thread", "failed"}]}]
nlohmann::json TraceReport(const std::vector<TraceEntry>& trace, const std::vector<TracePhase>& phases);

// One section per phase, one line per entry:
// "    24  thread 1  REALUnlockString(s1 "components is nil" (UTF-8))".
std::string TraceText(const nlohmann::json& report);

// The heading of a phase's section: "\nHost calls while loading (12)\n";
// without a count, as the worker streams it before the phase's calls.
std::string TraceHeading(const std::string& phase, std::optional<std::size_t> count);

// The line of one entry, as far as it is known: streamed as it begins.
std::string TraceEntryLine(const TraceEntry& traced);

// "missing", "empty", "throw"
std::string FailureName(CallFailure failure);

}  // namespace hostsim::cli
