// --shard I/N: the I-th of N parts of a sweep's or a fuzz's runs, so that N
// jobs of a CI's job matrix each run one and hostsim merge makes one document
// of their results. The parts are fixed by the runs' order alone: every
// host call of a swept path (all its ways) in one part, in turn; every
// fuzzed member in one part, in turn.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace hostsim::cli {

inline constexpr std::size_t kMostShards = 1000;

struct Shard {
  std::size_t index = 1;  // from 1
  std::size_t count = 1;
  // Whether the item-th (from 0) of the runs' items is this part's.
  bool Holds(std::size_t item) const { return item % count == index - 1; }
  std::string Text() const { return std::to_string(index) + "/" + std::to_string(count); }
  bool operator==(const Shard&) const = default;
};

// "2/3"; nullopt unless 1 <= I <= N <= kMostShards, written in plain digits.
std::optional<Shard> ParseShard(std::string_view text);

}  // namespace hostsim::cli
