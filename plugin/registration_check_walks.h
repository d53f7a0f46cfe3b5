// The member walks of the registration checks: each entry of a member table
// and each attribute pair is examined, every finding one log line.
#pragma once

#include <cstdint>

#include "plugin/class_definition.h"

namespace dorvane {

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

}  // namespace dorvane
