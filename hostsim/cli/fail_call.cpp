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

std::string FailWayNames() {
  std::string names;
  for (const FailureWay& way : kFailureWays) names += (names.empty() ? "" : ", ") + std::string(way.name);
  return names;
}

}  // namespace hostsim::cli
