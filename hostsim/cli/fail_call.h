// The value of --fail-call K:WAY: which host call of a run fails, counted
// from the first of the load (look-ups included), and how.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostsim/vocabulary.h"

namespace hostsim::cli {

// One way a host call can fail, by the name the command line gives it.
struct FailWay {
  std::string_view name;
  CallFailure failure;
  NativeFault fault = NativeFault::kNone;
};

// missing: the entry is gone from that call on (until the phase ends);
// empty: that one call answers nil, 0 or false; the rest: that call throws
// the native exception of that kind.
inline constexpr FailWay kFailWays[] = {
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

struct FailCall {
  std::size_t position = 1;
  FailWay way = kFailWays[0];
  std::string Text() const { return std::to_string(position) + ":" + std::string(way.name); }
};

// "12:missing" and the like; nullopt for anything else.
std::optional<FailCall> ParseFailCall(std::string_view text);

// "missing, empty, bad_alloc, ..." for the help and the error line.
std::string FailWayNames();

// The ways the sweep fails a host call in: every way it has ("empty" only
// where the call has an empty answer).
std::vector<FailWay> WaysFor(CountedKind kind, std::string_view entry);

}  // namespace hostsim::cli
