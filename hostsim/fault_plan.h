// The counting of every host call from a point a test chooses, and the
// failures planned at positions of that count: the one decision that each
// entry's prologue, the resolver and a platform block request ask for.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <span>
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

// One way a counted host call can fail, by the name hostsim's --fail-call
// gives it.
struct FailureWay {
  std::string_view name;
  CallFailure failure;
  NativeFault fault = NativeFault::kNone;

  friend constexpr bool operator==(const FailureWay&, const FailureWay&) = default;
};

// Every way: missing (the entry is gone from that call on), empty (that one
// call answers nil, 0 or false), then each native exception thrown from it,
// in the order of the fault matrix. The in-process sweep and the tool's
// --sweep both go through this list. The first two are the ways a host of
// this C interface fails; the throws are what a host whose entries may throw
// would do, which a plug-in that contains exceptions at its boundary (as
// ours does) survives, and which the tool's --sweep tries only when asked.
inline constexpr FailureWay kFailureWays[] = {
    {"missing", CallFailure::kMissing},
    {"empty", CallFailure::kEmpty},
    {"bad_alloc", CallFailure::kThrow, NativeFault::kBadAlloc},
    {"bad_array_new_length", CallFailure::kThrow, NativeFault::kBadArrayNewLength},
    {"out_of_range", CallFailure::kThrow, NativeFault::kOutOfRange},
    {"range_error", CallFailure::kThrow, NativeFault::kRangeError},
    {"overflow_error", CallFailure::kThrow, NativeFault::kOverflowErrorEmpty},
    {"underflow_error", CallFailure::kThrow, NativeFault::kUnderflowError},
    {"bad_cast", CallFailure::kThrow, NativeFault::kBadCast},
    {"exception", CallFailure::kThrow, NativeFault::kPlainException},
    {"int", CallFailure::kThrow, NativeFault::kNonStandard},
};
inline constexpr std::size_t kFirstThrowWay = 2;  // kFailureWays from here on throw
// The ways --sweep tries unless --ways says otherwise: the host's own.
inline constexpr std::span<const FailureWay> kHostFailureWays{kFailureWays, kFirstThrowWay};

// A refused platform block: the one way a block request fails.
inline constexpr FailureWay kRefusedBlock{"refused", CallFailure::kEmpty};

// The ways of `chosen` a counted call can fail in: a platform block only
// refused; anything else missing, empty where it has an empty answer (every
// look-up does: null), and every throw.
std::vector<FailureWay> WaysFor(CountedKind kind, std::string_view entry,
                                std::span<const FailureWay> chosen = kFailureWays);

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
