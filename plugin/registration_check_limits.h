// Limits of the registration checks, the pair rule and the number form of
// their log lines.
#pragma once

#include <cstdint>

namespace dorvane {

inline constexpr std::uint64_t kTableCountLimit = 1000;     // every table and attribute count
inline constexpr std::uint64_t kConstantCountLimit = 4000;  // the record's constantCount
inline constexpr std::uint64_t kWalkCountLimit = 10000;     // larger tables are reported, not read
inline constexpr std::int64_t kStoredValueBytes = 4;        // room a stored property needs

// A table is well-formed when it is empty and null, or non-empty, present and
// no longer than the limit (counts compared as unsigned).
inline bool PairIsWellFormed(const void* table, std::uint64_t count, std::uint64_t limit) noexcept {
  if (count == 0) return table == nullptr;
  return table != nullptr && count <= limit;
}

// The %d form of a count, index or offset: the signed value of its low 32 bits.
inline int LogNumber(std::uint64_t value) noexcept {
  return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

}  // namespace dorvane
