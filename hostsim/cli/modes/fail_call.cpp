// --fail-call values and the ways each host call can fail.
#include "hostsim/cli/modes/fail_call.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace hostsim::cli {

std::optional<FailCall> ParseFailCall(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::size_t position = 0;
  const std::string_view number = text.substr(0, colon);
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), position);
  if (number.empty() || error != std::errc() || end != number.data() + number.size() || position == 0) {
    return std::nullopt;
  }
  for (const FailureWay& way : kFailureWays) {
    if (way.name == text.substr(colon + 1)) return FailCall{position, way};
  }
  return std::nullopt;
}

std::optional<std::string> RefusedFailCall(const FailCall& failCall, const std::vector<CountedCall>& counted) {
  if (failCall.way.failure != CallFailure::kEmpty || failCall.position > counted.size()) return std::nullopt;
  const CountedCall& call = counted[failCall.position - 1];
  if (call.kind != CountedKind::kCall || HasEmptyAnswer(call.entry)) return std::nullopt;
  return "--fail-call " + failCall.Text() + ": host call " + std::to_string(failCall.position) + " is " + call.entry +
         ", which has no empty answer; fail it as missing or with a native exception";
}

std::optional<std::vector<FailureWay>> ParseWays(std::string_view text) {
  if (text == "all") return std::vector<FailureWay>(std::begin(kFailureWays), std::end(kFailureWays));
  bool chosen[std::size(kFailureWays)] = {};
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view name = text.substr(start, comma - start);
    std::size_t i = 0;
    while (i < std::size(kFailureWays) && kFailureWays[i].name != name) ++i;
    if (i == std::size(kFailureWays) || chosen[i]) return std::nullopt;
    chosen[i] = true;
    start = comma + 1;
  }
  std::vector<FailureWay> ways;
  for (std::size_t i = 0; i < std::size(kFailureWays); ++i) {
    if (chosen[i]) ways.push_back(kFailureWays[i]);
  }
  return ways;
}

std::string WayNames(const std::vector<FailureWay>& ways, std::string_view separator) {
  std::string names;
  for (const FailureWay& way : ways) {
    if (!names.empty()) names += separator;
    names += way.name;
  }
  return names;
}

std::string FailWayNames() { return WayNames({std::begin(kFailureWays), std::end(kFailureWays)}, ", "); }

}  // namespace hostsim::cli
