// The host calls of a run (--trace) as text, phase by phase: the load, then
// each --call. Their JSON is the run report's (results/run_report.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "hostsim/cli/results/run_report.h"

namespace hostsim::cli {

// One section per phase, one line per entry:
// "    24  thread 1  REALUnlockString(s1 "components is nil" (UTF-8))".
std::string TraceText(const std::vector<TracedPhase>& phases);

// The heading of a phase's section: "\nHost calls while loading (12)\n";
// without a count, as the worker streams it before the phase's calls.
std::string TraceHeading(const std::string& phase, std::optional<std::size_t> count);

// The line of one entry, as far as it is known: the worker streams it as
// the call begins.
std::string TraceEntryLine(const TraceEntry& traced);

}  // namespace hostsim::cli
