// The walks of the registration checks over a record's tables: each entry
// of a member table and each attribute pair is examined, every finding one
// log line. Also the limits and the pair rule that the record checks share.
#pragma once

#include <cstdint>

#include "plugin/class_definition.h"

namespace dorvane {

inline constexpr std::uint64_t kTableCountLimit = 1000;     // every table and attribute count
inline constexpr std::uint64_t kConstantCountLimit = 4000;  // the record's constantCount
inline constexpr std::uint64_t kWalkCountLimit = 10000;     // larger tables are reported, not walked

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

// Owner and member text name the pairs' holder in the lines ("owner.member").
void WalkAttributes(const char* owner, const char* member, const AttributePair* pairs,
                    std::uint64_t count) noexcept;

// Instance and shared methods alike; the owner is the class name.
void WalkMethods(const char* owner, const MethodDefinition* table, std::uint64_t count) noexcept;
void WalkConstants(const char* owner, const ConstantDefinition* table, std::uint64_t count) noexcept;
void WalkEvents(const char* owner, const EventDefinition* table, std::uint64_t count) noexcept;
void WalkDelegates(const char* owner, const DelegateDefinition* table, std::uint64_t count) noexcept;

// Instance and shared properties alike.
void WalkProperties(const char* owner, const PropertyDefinition* table, std::uint64_t count) noexcept;

// Console-safe members of a class whose flags hold some bit other than
// kFlagConsoleSafe.
void CheckConsoleSafeMembers(const ClassDefinition& record) noexcept;

// Stored instance properties that do not fit in the instance data, against
// dataSize as stored, before the registration rounds it.
void CheckStoredOffsets(const ClassDefinition& record) noexcept;

}  // namespace dorvane
