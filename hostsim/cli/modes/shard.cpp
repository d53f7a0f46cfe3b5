// The text of --shard.
#include "hostsim/cli/modes/shard.h"

#include <charconv>

namespace hostsim::cli {
namespace {

std::optional<std::size_t> Digits(std::string_view text) {
  std::size_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || text.size() > 4 || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Shard> ParseShard(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::optional<std::size_t> index = Digits(text.substr(0, slash));
  std::optional<std::size_t> count = Digits(text.substr(slash + 1));
  if (!index || !count || *index < 1 || *index > *count || *count > kMostShards) return std::nullopt;
  return Shard{*index, *count};
}

}  // namespace hostsim::cli
