// --fail-call values and the ways each host call can fail.
#include "hostsim/cli/fail_call.h"

#include <charconv>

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

std::string FailWayNames() {
  std::string names;
  for (const FailureWay& way : kFailureWays) names += (names.empty() ? "" : ", ") + std::string(way.name);
  return names;
}

}  // namespace hostsim::cli
