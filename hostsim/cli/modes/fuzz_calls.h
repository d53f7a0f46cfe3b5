// The calls of a fuzz run: every member of every registered class, and for
// each the calls made from its declared types with a seeded generator, as the
// --call expressions that replay them. The same seed gives the same calls on
// every system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace hostsim::cli {

struct FuzzMember {
  std::string name;                     // as --call names it: "NSCalendarZVK.componentsInTimeZone#2"
  std::vector<std::string> parameters;  // the declared types, in order
  std::size_t required = 0;             // parameters without a default
  std::string assignedType;             // the type an assignment takes, or "" when it cannot be assigned
};

// The members of the classes of a LoadReport, in the order the listing shows them.
std::vector<FuzzMember> FuzzMembers(const nlohmann::json& report);

// The member's call with the plainest arguments (nil, 0, 0.0, False, "") for
// every parameter, defaulted ones included,
// whose result the fuzzed calls must leave unchanged.
std::string PlainCall(const FuzzMember& member);

// `count` calls of the member drawn from `seed`: boundary integers, NaN and
// infinities, empty, long and malformed strings in every encoding the host
// knows (odd lengths, lone surrogates, overlong forms, beyond U+10FFFF, a
// NUL), nil and objects of every
// class in `classes` that the declared type takes, with each defaulted
// parameter left out or given. The member's name takes part in the seed, so
// that each member's calls do not depend on which others are fuzzed.
std::vector<std::string> FuzzCalls(const FuzzMember& member, std::size_t count, std::uint64_t seed,
                                   const std::vector<std::string>& classes);

// "fnv1a64:0123456789abcdef": FNV-1a (64 bits) over every call's text, each
// followed by a line feed, so that two runs' calls compare by one value.
std::string CallsDigest(const std::vector<std::string>& calls);

}  // namespace hostsim::cli
