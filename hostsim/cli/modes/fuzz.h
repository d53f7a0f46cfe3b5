// --fuzz: every member called N times with arguments drawn from its declared
// types, each run in a worker process, and what a host could object to
// reported as findings that replay as --call lines.
#pragma once

#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "hostsim/cli/command_line/options.h"
#include "hostsim/cli/supervision/supervisor.h"

namespace hostsim::cli {

// The fuzz document: {"fuzz": {"seed", "callsPerMember", "members", "findings", "failures"}}.
// Without --fuzz-member, one child process per member (run side by side)
// fuzzes it; with it, this process fuzzes the members named, one after the
// other. Each member's calls run in batches on one load in a worker; a call
// that stops the worker is run again alone in a fresh one to confirm it, and
// that member is called no further.
// When the plug-in cannot be loaded, or --fuzz-member names no member, the
// result says so as the listing would, with nothing to write.
std::variant<nlohmann::json, RunResult> Fuzz(const ToolOptions& options);

// With verbose, a line per clean member; then the summary ("Fuzz: ..."),
// and last each finding with its replay command and each member that could
// not be fuzzed.
std::string FuzzText(const nlohmann::json& document, bool onlyFailed, bool verbose = false);

// Sets the fuzz object's "members" to `members` (the entries, in their order),
// and its "findings" and "failures" to what they hold: every entry's findings,
// and a "member: failure" line for each member that could not be fuzzed. The
// run and the merge of its parts both fold them so.
void SetFuzzMembers(nlohmann::json& fuzz, nlohmann::json members);

// Whether the document holds a finding or a member that could not be fuzzed.
bool FuzzFailed(const nlohmann::json& document);

}  // namespace hostsim::cli
