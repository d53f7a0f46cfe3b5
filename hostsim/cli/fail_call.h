// The value of --fail-call K:WAY: which host call of a run fails, counted
// from the first of the load (look-ups included), and how (one of
// hostsim's kFailureWays, by name).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostsim/fault_plan.h"

namespace hostsim::cli {

struct FailCall {
  std::size_t position = 1;
  FailureWay way = kFailureWays[0];
  std::string Text() const { return std::to_string(position) + ":" + std::string(way.name); }
};

// "12:missing" and the like; nullopt for anything else.
std::optional<FailCall> ParseFailCall(std::string_view text);

// "missing, empty, bad_alloc, ..." for the help and the error line.
std::string FailWayNames();

// The value of --ways: way names separated by commas, or "all"; each way
// once, in the order of kFailureWays. nullopt for an unknown name, an empty
// list or a repeated name.
std::optional<std::vector<FailureWay>> ParseWays(std::string_view text);

}  // namespace hostsim::cli
