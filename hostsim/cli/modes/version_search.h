// The host versions at which what the host sees of a plug-in changes: its
// interface level, its classes, their counts and flags, its diagnostic and
// host-check lines. Versions are year.release numbers written to thousandths
// (2019.02, 2010.029); the search samples the start of every year from
// kFirstSampledYear to the current host, then bisects between neighbouring
// samples that differ down to one thousandth. A change that comes and goes
// between two samples (the same answer at both ends) is not seen: give
// --versions to look there.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "hostsim/cli/command_line/options.h"
#include "hostsim/cli/modes/version_runs.h"

namespace hostsim::cli {

inline constexpr int kFirstSampledYear = 2000;

// One run per interval in which the host sees the same, in order: a host
// without the version entry, a not-a-number version, then each interval by
// the version that begins it, with `below` set to the version that begins
// the next (empty for the last, which holds the current host).
// With --shard I/N, every part loads every sample, bisects only the gaps
// between samples it holds (the gap after year Y, in turn) and keeps the
// intervals that begin in them; none, nan and the first sample are part 1's.
std::vector<VersionRun> SearchVersionIntervals(const ToolOptions& options);

// The gap between samples that a version (in thousandths) lies in: the
// gap after year Y holds Y.001 up to Y+1.0; 0 at and below the first sample.
std::size_t SampleGap(std::int64_t thousandths);

// Whether the interval that begins at `version` is this part's.
bool SearchPartHolds(const ToolOptions& options, const std::string& version);

// --versions: values (a version, none, nan, current) and ranges A..B,
// separated by commas; a range steps by the finest resolution its ends are
// written in (2019.01..2019.04: four versions). A text that is neither gives
// one line saying so.
std::variant<std::vector<std::string>, std::string> ExpandVersions(const std::string& list);

// 2019020 -> "2019.02", 2012000 -> "2012.0", 2010029 -> "2010.029".
std::string ThousandthsText(std::int64_t thousandths);

}  // namespace hostsim::cli
