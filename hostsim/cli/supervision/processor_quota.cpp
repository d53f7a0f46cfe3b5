// Reading a CPU quota's numbers.
#include "hostsim/cli/supervision/processor_quota.h"

#include <charconv>
#include <cstdint>

namespace hostsim::cli {
namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

std::optional<std::int64_t> Number(std::string_view text) {
  text = Trimmed(text);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::size_t> ProcessorsOfQuota(std::string_view quota, std::string_view period) {
  std::optional<std::int64_t> time = Number(quota);
  std::optional<std::int64_t> each = Number(period);
  if (!time || !each || *time <= 0 || *each <= 0) return std::nullopt;
  return static_cast<std::size_t>((*time + *each - 1) / *each);
}

std::optional<std::size_t> ProcessorsOfCpuMax(std::string_view cpuMax) {
  cpuMax = Trimmed(cpuMax);
  std::size_t blank = cpuMax.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  return ProcessorsOfQuota(cpuMax.substr(0, blank), cpuMax.substr(blank + 1));
}

}  // namespace hostsim::cli
