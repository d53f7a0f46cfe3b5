// What a validating run reached, and what it did not: per swept path the host
// entries called and the ways each was failed; per fuzzed member the classes
// of argument each parameter got and the kinds of answer that came back; the
// registered members no call of the run made; the entries the plug-in
// resolved that no path called. Made once by the modes, written by the text,
// JSON and JUnit writers.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace hostsim::cli {

struct EntryReach {
  std::size_t calls = 0;            // in the path's plain run
  std::set<std::string> waysFailed;  // the ways the sweep failed it in
  bool operator==(const EntryReach&) const = default;
};

struct PathReach {
  std::string path;                          // "load", or the --call
  std::map<std::string, EntryReach> entries;  // by entry name
  bool operator==(const PathReach&) const = default;
};

struct MemberReach {
  std::string member;                            // as --call names it
  std::vector<std::set<std::string>> arguments;  // per parameter, the classes of argument it got
  std::map<std::string, std::size_t> answers;    // kind of answer: how many calls gave it
  bool operator==(const MemberReach&) const = default;
};

struct Coverage {
  std::vector<PathReach> paths;                 // --sweep
  std::vector<MemberReach> members;             // --fuzz
  std::vector<std::string> membersNotCalled;    // registered, and called by no call of the run
  std::optional<std::vector<std::string>> entriesNotCalled;  // resolved, called by no path (--sweep only)
  bool operator==(const Coverage&) const = default;
};

// The class of one literal argument as --call writes it: "nil", "zero",
// "64-bit limit", "NaN", "empty text", "malformed UTF-8", "UTF-16 text",
// "object of NSTimeZoneZVK", ...
std::string ArgumentClass(std::string_view literal);

// The kind of one call's answer: "Integer", "done", "raised NilObjectException",
// "escaped", "refused".
std::string AnswerKind(const std::string& resultType, const std::vector<std::string>& raised);

// The members of a load report (the listing's "classes") that none of
// `calls` makes: a member name matches a call of its class and name whose
// argument count it takes, or the call that names it with "#N".
std::vector<std::string> MembersNotCalled(const nlohmann::json& loadReport, const std::vector<std::string>& calls);

// Adds the arguments of one call to a member's reach.
void NoteArguments(MemberReach& member, std::string_view call);

// {"paths": [{"path", "entries": [{"entry", "calls", "waysFailed"}]}], "members": [{"member",
// "arguments": [[class...]...], "answers": {kind: count}}], "membersNotCalled", "entriesNotCalled"}
nlohmann::json CoverageJson(const Coverage& coverage);
Coverage CoverageFromJson(const nlohmann::json& document);

// "Reached: ..." lines: what no call reached first, then per path and member.
std::string CoverageText(const nlohmann::json& coverage);

// The JUnit properties of a coverage document: "coverage.members-not-called",
// "coverage.entries-not-called", and one per path and per member.
// The one line of what a run did not reach, for the text without --verbose:
// the members no call made and the entries resolved and never called, counted.
std::string CoverageSummary(const nlohmann::json& coverage);

std::vector<std::pair<std::string, std::string>> CoverageProperties(const nlohmann::json& coverage);

}  // namespace hostsim::cli
