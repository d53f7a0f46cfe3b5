// What a validating run found: its kind, the path it was on, what was seen,
// and the exact command that replays it. The sweep makes findings; the CI
// reports (text, JSON, JUnit) only read them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/vocabulary.h"

namespace hostsim::cli {

// Everything a host can object to, whoever wrote the plug-in. The names are
// the JSON's "kind" values; keep kFindingKindNames in step.
enum class FindingKind {
  kCrash,              // a signal or an abort ended the process
  kHang,               // the load or a call outlasted --timeout
  kProcessEnd,         // the plug-in called exit or _exit
  kEscapedException,   // a native exception came out of the plug-in
  kLeakedHandle,       // a string, object or array handed over and never given back
  kReleasedTwice,      // given back more often than handed over
  kUsedAfterRelease,   // a handle used (or released) after it was freed, or never made
  kLostException,      // the plain run raises, but not when only a property setter failed
  kChangedResult,      // the next plain call on the same load (or one of many at once) gives another result
  kDataRace,           // ThreadSanitizer, built into the plug-in, reported a race between its threads
};

inline constexpr std::string_view kFindingKindNames[] = {
    "crash",          "hang",         "process-end",        "escaped-exception", "leaked-handle",
    "released-twice", "used-after-release", "lost-exception", "changed-result",    "data-race",
};
static_assert(std::size(kFindingKindNames) == static_cast<std::size_t>(FindingKind::kDataRace) + 1,
              "every finding kind has its name");

std::string_view FindingKindName(FindingKind kind);

// The kind of that name; nullopt for any other text.
std::optional<FindingKind> FindingKindNamed(std::string_view name);

// Where a --fuzz finding came from.
struct FuzzOrigin {
  std::string member;               // as --call and --fuzz-member name it
  std::vector<std::string> calls;   // the calls that show it, the replay's --call values
  bool confirmed = true;            // the call alone on a fresh load showed it again
  std::size_t count = 1;            // how many of the member's calls showed this kind
  bool operator==(const FuzzOrigin&) const = default;
};

// A finding against the --baseline document: unmarked without one.
enum class BaselineMark { kUnmarked, kNew, kKnown };

struct Finding {
  FindingKind kind = FindingKind::kCrash;
  std::string path;                    // "load", or the --call as written
  std::optional<std::size_t> position; // the K of --fail-call, when a failed host call led to it
  std::string way;                     // the WAY of --fail-call, or ""
  std::string failedCall;              // the host call at K: "REALBuildString", "look-up of PluginNewInstance"
  std::string detail;                  // one line: what was seen
  std::vector<std::string> replay;     // the arguments after "hostsim" that show it again
  std::size_t alike = 0;               // further runs that found the same at the same host call, in other ways
  std::optional<FuzzOrigin> fuzz = std::nullopt;  // set for a --fuzz finding
  // What names the failed host call apart from where the count stood: the
  // entry ("REALBuildString", a look-up's entry too) and which of the path's
  // calls of it, from 1. With kind, path and way they make a finding's
  // identity, which holds when a change elsewhere moves K.
  std::string entry = "";
  std::optional<std::size_t> entryCall = std::nullopt;
  std::optional<double> seconds = std::nullopt;  // how long the run that showed it took, where it had one of its own
  BaselineMark baseline = BaselineMark::kUnmarked;
  bool operator==(const Finding&) const = default;
};

// The finding kind of a mistreated handle.
FindingKind FindingKindOf(LeakKind kind);

// The replay as one shell command line: "hostsim" and each argument, quoted
// for a POSIX shell where it needs it.
std::string ReplayCommand(const std::vector<std::string>& arguments);

// One line: "leaked-handle in NSTimeZoneZVK.Name at 7:missing (REALUnlockString): ...".
std::string FindingLine(const Finding& finding);

// {"kind", "path", "position", "way", "failedCall", "entry", "entryCall", "identity",
// "detail", "replay", "replayArguments", "alike", "seconds"}, "baseline" when marked, and for a fuzz finding "member", "calls",
// "confirmed", "count" and "line": the shape that hostsim.schema.json
// describes as a finding.
nlohmann::json FindingJson(const Finding& finding);

// The finding a FindingJson document holds (a child's, read back); nullopt
// for anything else. FindingFromJson(FindingJson(f)) == f.
std::optional<Finding> FindingFromJson(const nlohmann::json& document);

}  // namespace hostsim::cli
