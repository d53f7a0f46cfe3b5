// hostsim merge: the --json documents of the N parts of one sharded --sweep
// or --fuzz (or --matrix search) made one, equal to the document of the run
// unsharded.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/cli/command_line/options.h"
#include "hostsim/cli/supervision/supervisor.h"

namespace hostsim::cli {

// The parts (named by their files, for the line on bad input) as one
// document: every part of the same run once, in any order. The sweep's
// findings in the order the unsharded sweep makes them (the plain runs',
// then by path and host call), its figures summed; the fuzz's members in
// their order, their findings and failures after them.
std::variant<nlohmann::json, std::string> MergeDocuments(const std::vector<nlohmann::json>& parts,
                                                         const std::vector<std::string>& names);

// Reads the files, merges, marks against --baseline, writes --junit: the
// merged document on standard output, exit 1 on any (new) finding.
RunResult RunMerge(const MergeRequest& request);

}  // namespace hostsim::cli
