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
  bool operator==(const FailCall& other) const { return position == other.position && way.name == other.way.name; }
};

// "12:missing" and the like; nullopt for anything else.
std::optional<FailCall> ParseFailCall(std::string_view text);

// Why the call the failure fell on cannot fail that way, once the run has
// reached it: "empty" on a call of an entry without an empty answer
// (REALUnlockString, the version, the entries without a result). nullopt
// while it is allowed or not reached.
std::optional<std::string> RefusedFailCall(const FailCall& failCall, const std::vector<CountedCall>& counted);

// The ways' names joined by `separator`: "missing,empty" for --ways and a
// JUnit property, "missing, empty" for the sweep's text.
std::string WayNames(const std::vector<FailureWay>& ways, std::string_view separator);

// "missing, empty, bad_alloc, ..." for the help and the error line: every way.
std::string FailWayNames();

// The value of --ways: way names separated by commas, or "all"; each way
// once, in the order of kFailureWays. nullopt for an unknown name, an empty
// list or a repeated name.
std::optional<std::vector<FailureWay>> ParseWays(std::string_view text);

}  // namespace hostsim::cli
