// The counting of every host call from a point a test chooses, and the
// failures planned at positions of that count: the one decision that each
// entry's prologue, the resolver and a platform block request ask for.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "hostsim/vocabulary.h"

namespace hostsim {

// What a counted call must do.
struct CallAnswer {
  enum class Kind { kAnswer, kEmpty, kThrow };
  Kind kind = Kind::kAnswer;
  NativeFault fault = NativeFault::kNone;
};

struct FaultPlan {
  bool counting = false;  // off until the first CountFromHere
  std::size_t counted = 0;
  std::map<std::string, std::size_t, std::less<>> countedCallsOf;  // entry calls per entry
  std::vector<CountedCall> record;
  std::vector<PlannedFailure> failures;
  std::set<std::string, std::less<>> withdrawn;  // missing since a kMissing failure
};

// Counts from zero again, keeping the planned failures and withdrawn entries.
void CountFromHere(FaultPlan& plan);

// Whether the entry's contract has an empty answer: a build or conversion
// that yields nil, no such class, a setter that says false, no array, not in
// a built application. The version and the entries without a result have
// none. (A look-up's empty answer, null, is every look-up's.)
bool HasEmptyAnswer(std::string_view entry);

// Forgets the planned failures and gives withdrawn entries back.
void ClearPlan(FaultPlan& plan);

// Counts one call and says how it must fail: a withdrawn entry answers empty,
// else the first planned failure whose position this call is. A throw planned
// at a platform block refuses it instead, since the platform does not throw.
CallAnswer CountHostCall(FaultPlan& plan, std::string_view entry, CountedKind kind);

}  // namespace hostsim
