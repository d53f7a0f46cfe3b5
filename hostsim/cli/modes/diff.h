// hostsim diff OLD.json NEW.json: what two builds of a plug-in show the host,
// compared at each host version either document holds (the intervals of
// --matrix, its --versions, or the one version of a listing): classes,
// members and their declarations, flags and constants added, removed or
// changed, each with the versions where it is seen.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/cli/command_line/options.h"
#include "hostsim/cli/supervision/supervisor.h"

namespace hostsim::cli {

struct Difference {
  std::string change;                 // "removed", "added", "changed"
  std::string what;                   // "class", "method", "property", "shared method", "shared property", "constant", "flags"
  std::string name;                   // "Class", "Class.member", "Class.member#2", "Class.kConstant"
  std::string old;                    // what OLD shows ("" for an addition)
  std::string fresh;                  // what NEW shows ("" for a removal)
  std::vector<std::string> versions;  // where it is seen: each version as the documents begin its interval
  // An application built against OLD uses what is gone: a removal, or a declaration or constant changed.
  bool Gone() const { return change == "removed" || (change == "changed" && what != "flags"); }
};

// The differences of two documents, or the line that says why they are none
// that can be compared.
std::variant<std::vector<Difference>, std::string> Differences(const nlohmann::json& old, const nlohmann::json& fresh);

// Reads the two files; the differences as text or JSON; exit
// kExitSomethingGone when one is Gone(), 0 otherwise.
RunResult RunDiff(const DiffRequest& request);

}  // namespace hostsim::cli
