// The command line of hostsim, read with CLI11.
#include "hostsim/cli/command_line/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "hostsim/cli/command_line/completion.h"
#include "hostsim/cli/command_line/help_text.h"
#include "hostsim/cli/modes/version_search.h"
#include "hostsim/one_line.h"
#include "hostsim/declaration.h"

namespace hostsim::cli {

std::optional<std::optional<double>> ParseHostVersion(const std::string& text) {
  if (EqualsIgnoringCase(text, "current")) return std::optional<double>(kCurrentHostVersion);
  if (EqualsIgnoringCase(text, "none")) return std::optional<double>();
  if (EqualsIgnoringCase(text, "nan")) return std::optional<double>(std::nan(""));
  if (text.empty() || text.find_first_not_of("+-.0123456789eE") != std::string::npos) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  double version = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(version)) return std::nullopt;
  return std::optional<double>(version);
}

std::optional<std::int64_t> ParseExactInteger(const std::string& text) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> ParseSeconds(const std::string& text) {
  // Decimal digits, point, sign and exponent only, so strtod reads no other
  // form (hexadecimal, inf, nan; and libc++ 16 has no floating-point from_chars).
  if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  double seconds = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size() || !(seconds > 0) || seconds > kLongestTimeoutSeconds) return std::nullopt;
  return seconds;
}

// The shortest text that reads back as exactly these seconds: "60", "1.5",
// "1e-05", "20.23456789".
std::string ExactSecondsText(double seconds) {
  char text[40];  // a double's shortest text is at most 24 characters
  return std::string(text, std::to_chars(text, text + sizeof text, seconds).ptr);
}

std::optional<std::uint64_t> ParseSize(const std::string& text) {
  constexpr std::string_view kUnits = "KMGT";
  std::size_t digits = text.find_first_not_of("0123456789");
  if (digits == 0 || text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + (digits == std::string::npos ? text.size() : digits),
                                      value);
  if (error != std::errc()) return std::nullopt;
  if (digits != std::string::npos) {
    if (digits + 1 != text.size()) return std::nullopt;
    std::size_t unit = kUnits.find(static_cast<char>(std::toupper(static_cast<unsigned char>(text[digits]))));
    if (unit == std::string_view::npos) return std::nullopt;
    for (std::size_t i = 0; i <= unit; ++i) {
      if (value > kLargestMemoryLimitBytes) return std::nullopt;
      value *= 1024;
    }
  }
  if (value < kSmallestMemoryLimitBytes || value > kLargestMemoryLimitBytes) return std::nullopt;
  return value;
}

std::uint64_t MemoryLimitFor(const ToolOptions& options) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  constexpr std::uint64_t kDefault = 0;  // the sanitizers' own reservations dwarf any sane limit
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  constexpr std::uint64_t kDefault = 0;
#else
  constexpr std::uint64_t kDefault = kDefaultMemoryLimitBytes;
#endif
#else
  constexpr std::uint64_t kDefault = kDefaultMemoryLimitBytes;
#endif
  return options.memoryLimitBytes.value_or(kDefault);
}

HostOptions HostOptionsFor(const ToolOptions& options) {
  HostOptions host;
  host.version = ParseHostVersion(options.hostVersion).value_or(kCurrentHostVersion);
  host.inRuntime = options.runtime;
  host.trace = options.trace;
  host.missingEntries.insert(options.missingEntries.begin(), options.missingEntries.end());
  host.captureLog = true;  // the tool reports what the plug-in writes, apart from its own output
  for (const std::string& setting : options.environment) {
    std::size_t equals = setting.find('=');
    host.environment[setting.substr(0, equals)] = setting.substr(equals + 1);
  }
  return host;
}

namespace {

// --- The table of options ---

using Texts = std::vector<std::string>;  // one per use of the option, as given

enum class ArgumentKind {
  kFlag,      // no value; its uses are counted
  kValue,     // one value, at most once
  kRepeated,  // one value per use, any number of uses
};

// What an option is to the modes. Every row names one (it is no default):
// a new option that sets the host or a bound is kLoad, and so reaches every
// child and replay through PlainLoad().
enum class OptionRole {
  kLoad = 1,  // the host and the bounds of a load
  kRun,       // what runs: the calls, their handle, a mode
  kOutput,    // how the results are written
};

// One option of the command line: its name, what follows it, its role, its
// help, how the texts given are read into a request (one line on bad input),
// and the texts that give a request's value back (none for the default).
struct OptionRow {
  std::string_view name;
  ArgumentKind kind;
  OptionRole role;
  std::string_view valueName;  // "SECONDS", or "" for a flag
  std::string_view help;
  std::optional<std::string> (*read)(RunRequest& request, const Texts& texts);
  Texts (*write)(const RunRequest& request);
  OptionGroup group;          // where --help lists it
  std::string_view completes;  // what a shell completes its value with (OptionSummary)
};

template <bool RunRequest::*kField>
std::optional<std::string> ReadFlag(RunRequest& request, const Texts& /*uses*/) {
  request.*kField = true;
  return std::nullopt;
}
template <bool RunRequest::*kField>
Texts WriteFlag(const RunRequest& request) {
  return request.*kField ? Texts{""} : Texts{};
}

template <std::vector<std::string> RunRequest::*kField>
std::optional<std::string> ReadTexts(RunRequest& request, const Texts& texts) {
  request.*kField = texts;
  return std::nullopt;
}
template <std::vector<std::string> RunRequest::*kField>
Texts WriteTexts(const RunRequest& request) {
  return request.*kField;
}

std::optional<std::string> ReadHostVersion(RunRequest& request, const Texts& texts) {
  request.hostVersion = texts.front();
  return std::nullopt;
}
Texts WriteHostVersion(const RunRequest& request) {
  return request.hostVersion == "current" ? Texts{} : Texts{request.hostVersion};
}

std::optional<std::string> ReadHandle(RunRequest& request, const Texts& texts) {
  request.handle = ParseExactInteger(texts.front());
  if (!request.handle) return "--handle: " + Echo(texts.front()) + " is not a 64-bit integer";
  return std::nullopt;
}
Texts WriteHandle(const RunRequest& request) {
  return request.handle ? Texts{std::to_string(*request.handle)} : Texts{};
}

std::optional<std::string> ReadTimeout(RunRequest& request, const Texts& texts) {
  std::optional<double> seconds = ParseSeconds(texts.front());
  if (!seconds) return "--timeout: " + Echo(texts.front()) + " is not a number of seconds above 0 and at most 86400";
  request.timeoutSeconds = *seconds;
  request.timeoutGiven = true;
  return std::nullopt;
}
Texts WriteTimeout(const RunRequest& request) {
  return request.timeoutGiven ? Texts{ExactSecondsText(request.timeoutSeconds)} : Texts{};
}

std::optional<std::string> ReadMemoryLimit(RunRequest& request, const Texts& texts) {
  request.memoryLimitBytes = ParseSize(texts.front());
  if (!request.memoryLimitBytes) {
    return "--memory-limit: " + Echo(texts.front()) + " is not a size from 16M to 1T (digits and K, M, G or T)";
  }
  return std::nullopt;
}
Texts WriteMemoryLimit(const RunRequest& request) {
  if (!request.memoryLimitBytes) return {};
  std::uint64_t value = *request.memoryLimitBytes;
  std::string unit;
  for (const char* larger : {"K", "M", "G", "T"}) {
    if (value % 1024 != 0) break;
    value /= 1024;
    unit = larger;
  }
  return {std::to_string(value) + unit};
}

// A count from 1 to `most`, or a line naming what it is not.
std::optional<std::size_t> ReadCount(const std::string& text, std::int64_t most) {
  std::optional<std::int64_t> count = ParseExactInteger(text);
  if (!count || *count < 1 || *count > most) return std::nullopt;
  return static_cast<std::size_t>(*count);
}

std::optional<std::string> ReadJobs(RunRequest& request, const Texts& texts) {
  request.jobs = ReadCount(texts.front(), kMostJobs);
  if (!request.jobs) return "--jobs: " + Echo(texts.front()) + " is not a number of children from 1 to " + std::to_string(kMostJobs);
  return std::nullopt;
}
Texts WriteJobs(const RunRequest& request) { return request.jobs ? Texts{std::to_string(*request.jobs)} : Texts{}; }

std::optional<std::string> ReadFailCall(RunRequest& request, const Texts& texts) {
  request.failCall = ParseFailCall(texts.front());
  if (!request.failCall) {
    return "--fail-call: " + Echo(texts.front()) + " is not K:WAY with K from 1 and WAY one of " + FailWayNames();
  }
  return std::nullopt;
}
Texts WriteFailCall(const RunRequest& request) { return request.failCall ? Texts{request.failCall->Text()} : Texts{}; }

std::optional<std::string> ReadWays(RunRequest& request, const Texts& texts) {
  std::optional<std::vector<FailureWay>> chosen = ParseWays(texts.front());
  if (!chosen) {
    return "--ways: " + Echo(texts.front()) + " is not all or a list of distinct ways from " + FailWayNames();
  }
  request.sweepWays = std::move(*chosen);
  request.waysGiven = true;
  return std::nullopt;
}
Texts WriteWays(const RunRequest& request) {
  if (!request.waysGiven) return {};
  return {WayNames(request.sweepWays, ",")};
}

std::optional<std::string> ReadShard(RunRequest& request, const Texts& texts) {
  request.shard = ParseShard(texts.front());
  if (!request.shard) {
    return "--shard: " + Echo(texts.front()) + " is not I/N with N from 1 to " + std::to_string(kMostShards) +
           " and I from 1 to N";
  }
  return std::nullopt;
}
Texts WriteShard(const RunRequest& request) { return request.shard ? Texts{request.shard->Text()} : Texts{}; }

// The most calls per member: a long night's fuzz, still within memory.
constexpr std::int64_t kMostFuzzCalls = 10'000'000;

std::optional<std::string> ReadFuzz(RunRequest& request, const Texts& texts) {
  request.fuzzCount = ReadCount(texts.front(), kMostFuzzCalls);
  if (!request.fuzzCount) {
    return "--fuzz: " + Echo(texts.front()) + " is not a number of calls from 1 to " + std::to_string(kMostFuzzCalls);
  }
  return std::nullopt;
}
Texts WriteFuzz(const RunRequest& request) {
  return request.fuzzCount ? Texts{std::to_string(*request.fuzzCount)} : Texts{};
}

std::optional<std::string> ReadSeed(RunRequest& request, const Texts& texts) {
  const std::string& seed = texts.front();
  auto [end, error] = std::from_chars(seed.data(), seed.data() + seed.size(), request.fuzzSeed);
  if (seed.empty() || error != std::errc() || end != seed.data() + seed.size()) {
    return "--seed: " + Echo(seed) + " is not an unsigned 64-bit integer";
  }
  return std::nullopt;
}
Texts WriteSeed(const RunRequest& request) {
  return request.fuzzSeed == RunRequest{}.fuzzSeed ? Texts{} : Texts{std::to_string(request.fuzzSeed)};
}

std::optional<std::string> ReadThreads(RunRequest& request, const Texts& texts) {
  request.threads = ReadCount(texts.front(), kMostThreads);
  if (!request.threads || *request.threads < 2) {
    request.threads.reset();
    return "--threads: " + Echo(texts.front()) + " is not a number of threads from 2 to " + std::to_string(kMostThreads);
  }
  return std::nullopt;
}
Texts WriteThreads(const RunRequest& request) {
  return request.threads ? Texts{std::to_string(*request.threads)} : Texts{};
}

std::optional<std::string> ReadRepeat(RunRequest& request, const Texts& texts) {
  request.repeat = ReadCount(texts.front(), kMostRepeat);
  if (!request.repeat) {
    return "--repeat: " + Echo(texts.front()) + " is not a number of rounds from 1 to " + std::to_string(kMostRepeat);
  }
  return std::nullopt;
}
Texts WriteRepeat(const RunRequest& request) { return request.repeat ? Texts{std::to_string(*request.repeat)} : Texts{}; }

std::optional<std::string> ReadVersions(RunRequest& request, const Texts& texts) {
  request.versions = texts.front();
  return std::nullopt;
}
Texts WriteVersions(const RunRequest& request) { return request.versions ? Texts{*request.versions} : Texts{}; }

std::optional<std::string> ReadRecheck(RunRequest& request, const Texts& texts) {
  request.recheck = texts.front();
  return std::nullopt;
}
Texts WriteRecheck(const RunRequest& request) { return request.recheck ? Texts{*request.recheck} : Texts{}; }

std::optional<std::string> ReadJUnit(RunRequest& request, const Texts& texts) {
  request.junit = texts.front();
  return std::nullopt;
}
Texts WriteJUnit(const RunRequest& request) { return request.junit.empty() ? Texts{} : Texts{request.junit}; }

std::optional<std::string> ReadReport(RunRequest& request, const Texts& texts) {
  request.report = texts.front();
  if (request.report.empty()) return "--report needs a file name";
  return std::nullopt;
}
Texts WriteReport(const RunRequest& request) { return request.report.empty() ? Texts{} : Texts{request.report}; }
std::optional<std::string> ReadBaselineFile(RunRequest& request, const Texts& texts) {
  request.baseline = texts.front();
  return std::nullopt;
}
Texts WriteBaselineFile(const RunRequest& request) {
  return request.baseline.empty() ? Texts{} : Texts{request.baseline};
}
std::optional<std::string> ReadColour(RunRequest& request, const Texts& texts) {
  if (!ReadColourWhen(texts.front(), request.colour)) {
    return "--color: " + Echo(texts.front()) + " is not auto, always or never";
  }
  return std::nullopt;
}
Texts WriteColour(const RunRequest& request) {
  return request.colour == ColourWhen::kAuto ? Texts{} : Texts{std::string(ColourWhenName(request.colour))};
}

using enum ArgumentKind;
using enum OptionRole;

// Every option, in the order --help lists them and ToArguments() writes them
// (the host, the bounds, then what runs): a new option is one row here.
const OptionRow kOptions[] = {
    {"--host-version", kValue, kLoad, "VERSION",
     "the version the host reports: a number such as 2019.01, nan, or none for a host without REALGetRBVersion "
     "(default: the current host)",
     ReadHostVersion, WriteHostVersion, OptionGroup::kInspect, "none nan current"},
    {"--runtime", kFlag, kLoad, "", "be a built application rather than the development environment",
     ReadFlag<&RunRequest::runtime>, WriteFlag<&RunRequest::runtime>, OptionGroup::kInspect, ""},
    {"--env", kRepeated, kLoad, "NAME=VALUE", "set NAME=VALUE in the environment before loading (ZVKDEBUG=1)",
     ReadTexts<&RunRequest::environment>, WriteTexts<&RunRequest::environment>, OptionGroup::kInspect, ""},
    {"--missing", kRepeated, kLoad, "ENTRY", "the host lacks this entry (repeatable)",
     ReadTexts<&RunRequest::missingEntries>, WriteTexts<&RunRequest::missingEntries>, OptionGroup::kInspect, "{entry}"},
    {"--known-type", kRepeated, kLoad, "NAME",
     "a class another plug-in of the project registers, which declarations may name (repeatable)",
     ReadTexts<&RunRequest::knownTypes>, WriteTexts<&RunRequest::knownTypes>, OptionGroup::kInspect, ""},
    {"--timeout", kValue, kLoad, "SECONDS",
     "bound the load and each call, and each child of --matrix, --lint, --sweep and --fuzz, to SECONDS (default "
     "60)",
     ReadTimeout, WriteTimeout, OptionGroup::kLimits, ""},
    {"--memory-limit", kValue, kLoad, "SIZE",
     "let the worker that loads the plug-in map at most SIZE of data beyond what it had at start, such as 512M or "
     "8G (default 4G; none in sanitizer builds)",
     ReadMemoryLimit, WriteMemoryLimit, OptionGroup::kLimits, ""},
    {"--jobs", kValue, kRun, "N",
     "run at most N children of --matrix, --lint, --sweep and --fuzz at once (default: the processors this "
     "process may use, as its affinity and its cgroup's processor quota allow)",
     ReadJobs, WriteJobs, OptionGroup::kLimits, ""},
    {"--handle", kValue, kRun, "INTEGER", "set Handle of the instance an instance member runs on", ReadHandle, WriteHandle, OptionGroup::kCall, ""},
    {"--call", kRepeated, kRun, "EXPRESSION",
     "call a member as the host would: 'Class.member(args)' with nil, numbers, True/False, \"strings\" and new "
     "Class; 'Class.member = value' assigns; 'member#2' picks the second member of that name (repeatable)",
     ReadTexts<&RunRequest::calls>, WriteTexts<&RunRequest::calls>, OptionGroup::kCall, ""},
    {"--recheck", kValue, kRun, "EXPRESSION",
     "make this call before those of --call and again after them, and exit 1 when it answers otherwise the second "
     "time: how a changed-result finding of --fuzz replays",
     ReadRecheck, WriteRecheck, OptionGroup::kCall, ""},
    {"--matrix", kFlag, kRun, "", "show what each host version sees: one row per interval of versions that see the same",
     ReadFlag<&RunRequest::matrix>, WriteFlag<&RunRequest::matrix>, OptionGroup::kInspect, ""},
    {"--lint", kFlag, kRun, "", "report the plug-in's check lines at every host version; exit 1 on any \"Error: \"",
     ReadFlag<&RunRequest::lint>, WriteFlag<&RunRequest::lint>, OptionGroup::kValidate, ""},
    {"--trace", kFlag, kOutput, "",
     "show every host call the plug-in makes while loading and during each --call, in order: its place in the "
     "count, thread, entry, arguments as the host holds them and its answer",
     ReadFlag<&RunRequest::trace>, WriteFlag<&RunRequest::trace>, OptionGroup::kInspect, ""},
    {"--fail-call", kValue, kRun, "K:WAY",
     "make the K-th host call of the run fail, counted from the first of the load (look-ups included, as --trace "
     "numbers them), in WAY: missing (the entry is gone until that phase ends), empty (nil, 0 or false), or the "
     "native exception bad_alloc, bad_array_new_length, out_of_range, range_error, overflow_error, "
     "underflow_error, bad_cast, exception or int; the next phase runs plainly",
     ReadFailCall, WriteFailCall, OptionGroup::kCall, ""},
    {"--sweep", kFlag, kRun, "",
     "for the load and for each --call, run again with each host call failing in each way of --ways, each run "
     "in a fresh worker; report a crash, hang or process end, an escaped exception, a leaked, twice-released or "
     "used-after-release handle, a lost exception and a changed next result, each as the command that replays it, "
     "and what the run reached (each path's host calls and the ways each was failed, the members no call made, the "
     "entries resolved and never called); exit 1 on any finding; with --fail-call K:WAY only that run beside the "
     "plain one",
     ReadFlag<&RunRequest::sweep>, WriteFlag<&RunRequest::sweep>, OptionGroup::kValidate, ""},
    {"--ways", kValue, kRun, "LIST",
     "the ways --sweep fails each host call in, separated by commas (the WAYs of --fail-call), or all (default "
     "missing,empty: how a host of this C interface fails; the native exceptions are what a host whose entries "
     "may throw would do)",
     ReadWays, WriteWays, OptionGroup::kValidate, "{way}"},
    {"--fuzz", kValue, kRun, "INTEGER",
     "call every member INTEGER times with arguments drawn from its declared types, each load in a worker; "
     "report what a host objects to, each with the --call line that replays it, and what the calls reached (the "
     "classes of argument each parameter got, the kinds of answer, the members not fuzzed); exit 1 on any finding",
     ReadFuzz, WriteFuzz, OptionGroup::kValidate, ""},
    {"--seed", kValue, kRun, "INTEGER", "the seed of --fuzz's arguments: the same seed, the same calls (default 1)",
     ReadSeed, WriteSeed, OptionGroup::kValidate, ""},
    {"--fuzz-member", kRepeated, kRun, "MEMBER", "fuzz only this member, as --call names it (repeatable)",
     ReadTexts<&RunRequest::fuzzMembers>, WriteTexts<&RunRequest::fuzzMembers>, OptionGroup::kValidate, ""},
    {"--shard", kValue, kRun, "I/N",
     "run only the I-th of N parts of --sweep's, --fuzz's or --matrix's runs (each host call of a path with all "
     "its ways, each member, or the bisection of each year of the version search goes to one part in turn; the "
     "plain runs' own findings, none and nan to part 1); hostsim merge makes one document of the N parts' --json "
     "documents",
     ReadShard, WriteShard, OptionGroup::kValidate, ""},
    {"--threads", kValue, kRun, "N",
     "with --call or --fuzz, run each call on N threads at once, on one shared instance and on one instance per "
     "thread (with several --call, also all of them at once), in a worker; report a crash, a hang (a deadlock "
     "names the calls it caught), an escaped exception, a leaked or twice-released handle, a data race that a "
     "plug-in built with ThreadSanitizer reports, and a result that differs from the call's on one thread, each as "
     "the command that replays it, and the members no call made; exit 1 on any finding",
     ReadThreads, WriteThreads, OptionGroup::kValidate, ""},
    {"--repeat", kValue, kRun, "R", "the rounds of --threads: each call runs R times in each way (default 20)", ReadRepeat,
     WriteRepeat, OptionGroup::kValidate, ""},
    {"--versions", kValue, kRun, "LIST",
     "the host versions --matrix and --lint load at: values (a number, none, nan, current) and ranges A..B "
     "stepped at their ends' last decimal, separated by commas; without it they find the versions at which what "
     "the host sees changes",
     ReadVersions, WriteVersions, OptionGroup::kInspect, ""},
    {"--junit", kValue, kOutput, "FILE",
     "write the results of --lint, --matrix, --sweep or --fuzz to FILE as JUnit XML as well: one test case per "
     "check line, row, path, member or finding",
     ReadJUnit, WriteJUnit, OptionGroup::kReport, "{file}"},
    {"--report", kValue, kOutput, "FILE",
     "write the results of any run to FILE as one self-contained HTML page as well, which opens from disk with "
     "no network: the summary and exit status, the matrix as a timeline of host versions, the lint lines by "
     "interval, each swept path as a grid of its host calls against the ways, each finding with its replay "
     "command and the host calls around it, and the fuzzed members",
     ReadReport, WriteReport, OptionGroup::kReport, "{file}"},
    {"--baseline", kValue, kOutput, "FILE",
     "compare with the --json document of an earlier run of --sweep, --fuzz, --lint or --matrix (or hostsim "
     "merge's): what it holds is shown as known and fails nothing, what it holds and this run does not is shown "
     "as fixed; only what is new fails the run (a version that gave no report still fails it)",
     ReadBaselineFile, WriteBaselineFile, OptionGroup::kValidate, "{file}"},
    {"--only-failed", kFlag, kOutput, "", "show only what failed: error lines, versions without a report, findings",
     ReadFlag<&RunRequest::onlyFailed>, WriteFlag<&RunRequest::onlyFailed>, OptionGroup::kReport, ""},
    {"--json", kFlag, kOutput, "", "write the same information as one JSON document", ReadFlag<&RunRequest::json>,
     WriteFlag<&RunRequest::json>, OptionGroup::kReport, ""},
    {"--verbose", kFlag, kOutput, "",
     "in the text of --sweep and --fuzz, show every path and member, the clean ones too (by default they are "
     "counted in the summary, which the findings follow at the end of the text)",
     ReadFlag<&RunRequest::verbose>, WriteFlag<&RunRequest::verbose>, OptionGroup::kReport, ""},
    {"--color", kValue, kOutput, "WHEN",
     "colour errors, warnings, findings and the verdict: auto (on a terminal, unless NO_COLOR is set), always "
     "or never (default auto)",
     ReadColour, WriteColour, OptionGroup::kReport, "auto always never"},
    {"--run-only", kFlag, kOutput, "",
     "with --json: write only what the run did (its calls, trace, lines and handles left), not the classes and "
     "checks of the listing, as --sweep's children do",
     ReadFlag<&RunRequest::runOnly>, WriteFlag<&RunRequest::runOnly>, OptionGroup::kReport, ""},
    {"--count-version-calls", kFlag, kOutput, "",
     "with --json: add versionCalls, how often the plug-in asked the host its version (REALGetRBVersion), as the "
     "version search's children do: a load that never asks sees the same at every numbered version",
     ReadFlag<&RunRequest::countVersionCalls>, WriteFlag<&RunRequest::countVersionCalls>, OptionGroup::kReport, ""},
};

// Options that cannot be given together: the first excludes each of the rest.
struct Exclusion {
  std::string_view option;
  std::vector<std::string_view> others;
};
const Exclusion kExclusions[] = {
    {"--matrix", {"--lint", "--call", "--trace", "--fail-call", "--sweep"}},
    {"--lint", {"--call", "--trace", "--fail-call", "--sweep"}},
    {"--sweep", {"--trace"}},
    {"--fuzz", {"--matrix", "--lint", "--call", "--trace", "--fail-call", "--sweep"}},
    {"--verbose", {"--only-failed"}},
    {"--threads", {"--matrix", "--lint", "--trace", "--fail-call", "--sweep"}},
    {"--recheck", {"--matrix", "--lint", "--sweep", "--fuzz"}},
};

// What one option needs beside it, checked once every option is read.
std::optional<std::string> CheckValues(const RunRequest& options, std::size_t seedUses) {
  if (!ParseHostVersion(options.hostVersion)) {
    return "--host-version: " + Echo(options.hostVersion) +
           " is not a host version; give a number such as 2019.01, nan or none";
  }
  for (const std::string& setting : options.environment) {
    std::size_t equals = setting.find('=');
    if (equals == std::string::npos || equals == 0) {
      return "--env: " + Echo(setting) + " is not NAME=VALUE";
    }
  }
  for (const std::string& entry : options.missingEntries) {
    if (std::find(kEntryNames.begin(), kEntryNames.end(), entry) == kEntryNames.end()) {
      std::string known;
      for (std::string_view name : kEntryNames) known += (known.empty() ? "" : ", ") + std::string(name);
      return "--missing: " + Echo(entry) + " is not a host entry; the host has " + known;
    }
  }
  if (options.handle && options.calls.empty()) return "--handle needs a --call to run on";
  if (options.waysGiven && !options.sweep) return "--ways needs --sweep";
  if (seedUses > 0 && !options.fuzzCount) return "--seed needs --fuzz";
  if (!options.fuzzMembers.empty() && !options.fuzzCount) return "--fuzz-member needs --fuzz";
  if (options.threads && options.calls.empty() && !options.fuzzCount) return "--threads needs --call or --fuzz";
  if (options.repeat && !options.threads) return "--repeat needs --threads";
  bool reports = options.lint || options.matrix || options.sweep || options.fuzzCount;
  if (!options.junit.empty() && !reports) return "--junit needs --lint, --matrix, --sweep or --fuzz";
  if (options.shard && !options.sweep && !options.fuzzCount && !options.matrix) {
    return "--shard needs --sweep, --fuzz or --matrix";
  }
  if (options.shard && options.matrix && options.versions) {
    return "--shard of --matrix parts the search: give no --versions";
  }
  if (!options.baseline.empty() && !reports) return "--baseline needs --lint, --matrix, --sweep or --fuzz";
  if (options.onlyFailed && !reports) return "--only-failed needs --lint, --matrix, --sweep or --fuzz";
  if (options.verbose && !options.sweep && !options.fuzzCount) return "--verbose needs --sweep or --fuzz";
  if (options.versions) {
    if (!options.matrix && !options.lint) return "--versions needs --matrix or --lint";
    auto versions = ExpandVersions(*options.versions);
    if (const auto* failure = std::get_if<std::string>(&versions)) return *failure;
  }
  return std::nullopt;
}

std::string StatusesAndExamples() {
  // hostsim.1 is written from this help: each block is a heading line and
  // "  term  text" lines.
  std::string statuses = "Exit status:\n";
  for (const ExitStatusMeaning& meaning : kExitStatusMeanings) {
    statuses += "  " + std::string(meaning.status) + "  " + std::string(meaning.meaning) + "\n";
  }
  return statuses +
         "\n"
         "Examples:\n"
         "  hostsim PLUGIN  what the current host sees: level, classes, log lines, leaks\n"
         "  hostsim PLUGIN --host-version 2019.01  the same at an older host\n"
         "  hostsim PLUGIN --runtime --env ZVKDEBUG=1 --missing PluginNewInstance  a built application "
         "with the debugging lines on and one host entry missing\n"
         "  hostsim PLUGIN --matrix  one row per interval of host versions that see the same\n"
         "  hostsim PLUGIN --lint --versions 2019.01..2019.04,nan  the check lines of five host versions\n"
         "  hostsim PLUGIN --fuzz 1000 --seed 7  every member called 1000 times, findings as --call lines\n"
         "  hostsim PLUGIN --lint  every check line at every version\n"
         "  hostsim PLUGIN --threads 16 --call 'NSTimeZoneZVK.Name'  the call on 16 threads at once, 20 rounds, "
         "on one instance and on one each\n"
         "  hostsim PLUGIN --fuzz 10 --threads 16  every member's calls so\n"
         "  hostsim PLUGIN --call 'NSTimeZoneZVK.Name' --call 'NSCalendarZVK.dateFromComponents(nil)'  "
         "call members and show results, exceptions and leaks\n"
         "  hostsim PLUGIN --trace --call 'NSCalendarZVK.dateFromComponents(nil)'  every host call of the "
         "load and of the call, with its answer\n"
         "  hostsim PLUGIN --sweep --call 'NSTimeZoneZVK.Name'  fail each host call of the load and of the call "
         "in each way a host fails, and name each finding by the command that replays it\n"
         "  hostsim PLUGIN --sweep --ways all --call 'NSTimeZoneZVK.Name'  the same with the native exceptions "
         "too, as a host whose entries may throw would do\n"
         "  hostsim PLUGIN --call 'NSTimeZoneZVK.Name' --fail-call 5:missing  one such run\n"
         "  hostsim PLUGIN --sweep --call 'NSTimeZoneZVK.Name' --report sweep.html  the same, and a page to open "
         "from disk: each path's host calls against the ways, each finding with its replay\n"
         "  hostsim PLUGIN --json  any of the above as one JSON document (see hostsim.schema.json)\n"
         "  hostsim PLUGIN --timeout 5 --memory-limit 512M  bound each phase to 5 s and the worker's data to 512 MiB\n"
         "  hostsim PLUGIN --sweep --jobs 2  at most two children at once\n"
         "  hostsim PLUGIN --sweep --baseline old.json  fail only on what old.json, an earlier --json document, "
         "does not hold; show the rest as known and what is gone as fixed\n"
         "  hostsim PLUGIN --sweep --shard 2/3 --json  the second of three parts of the sweep, for one job of a CI "
         "matrix\n"
         "  hostsim merge part1.json part2.json part3.json --junit sweep.xml  the parts' documents as the unsharded "
         "run's\n"
         "  hostsim diff old.json new.json  what two builds' --matrix --json documents show the host, per host "
         "version; exit 9 when what an application built against the old uses is gone\n"
         "  hostsim --call 'NSTimeZoneZVK.Name' -- -odd-name.so  a plug-in whose name starts with -\n"
         "\n"
         "Environment:\n"
         "  TMPDIR  the folder for the private copy of the plug-in that each load takes (default /tmp; "
         "on Windows the system's temporary folder)\n"
         "  HOSTSIM_ECHO_LOG  when set, the plug-in's diagnostic lines also go to standard error as they "
         "are written\n"
         "  NO_COLOR  when set and not empty, no colour unless --color always; a long run's progress line "
         "(on standard error, when that is a terminal) is drawn all the same\n"
         "\n"
         "Files:\n"
         "  share/hostsim/hostsim.schema.json  the JSON schema of the --json documents, installed with "
         "the tool\n"
         "  share/bash-completion/completions/hostsim  the bash completion of the options, their fixed values "
         "and plug-in files, installed with the tool (zsh: share/zsh/site-functions/_hostsim)\n"
         "  docs/plugin-authors.md  the plug-in author's guide in the sources: the interface as hostsim "
         "plays it";
}

}  // namespace

std::string_view GroupHeading(OptionGroup group) {
  switch (group) {
    case OptionGroup::kInspect: return "Inspect what the host sees";
    case OptionGroup::kCall: return "Call members";
    case OptionGroup::kValidate: return "Validate";
    case OptionGroup::kReport: return "Report";
    case OptionGroup::kLimits: return "Limits";
  }
  return "Options";
}

std::vector<OptionSummary> OptionSummaries() {
  std::vector<OptionSummary> summaries;
  for (const OptionRow& row : kOptions) {
    OptionSummary summary{std::string(row.name), row.kind != kFlag, row.kind == kRepeated, row.group,
                          std::string(row.help), {}, false};
    if (row.completes == "{file}") {
      summary.files = true;
    } else if (row.completes == "{entry}") {
      summary.values.assign(kEntryNames.begin(), kEntryNames.end());
    } else if (row.completes == "{way}") {
      summary.values.emplace_back("all");
      for (const FailureWay& way : kFailureWays) summary.values.emplace_back(way.name);
    } else {
      std::istringstream words{std::string(row.completes)};
      for (std::string word; words >> word;) summary.values.push_back(word);
    }
    summaries.push_back(std::move(summary));
  }
  return summaries;
}

std::vector<std::string> ToArguments(const RunRequest& request) {
  const bool pluginLast = request.plugin.starts_with('-');
  std::vector<std::string> arguments;
  if (!pluginLast) arguments.push_back(request.plugin);
  for (const OptionRow& option : kOptions) {
    for (const std::string& text : option.write(request)) {
      if (option.kind == kFlag) {
        arguments.emplace_back(option.name);
      } else if (text.starts_with('-')) {
        arguments.push_back(std::string(option.name) + "=" + text);  // not taken for an option
      } else {
        arguments.insert(arguments.end(), {std::string(option.name), text});
      }
    }
  }
  if (pluginLast) arguments.insert(arguments.end(), {"--", request.plugin});
  return arguments;
}

RunRequest PlainLoad(const RunRequest& request) {
  RunRequest load;
  load.plugin = request.plugin;
  for (const OptionRow& option : kOptions) {
    if (option.role != kLoad) continue;
    // Written and read back as the parser reads it: the value is the request's exactly.
    if (Texts texts = option.write(request); !texts.empty()) option.read(load, texts);
  }
  return load;
}

bool IsLoadOption(std::string_view name) {
  for (const OptionRow& option : kOptions) {
    if (option.name == name) return option.role == kLoad;
  }
  return false;
}

std::variant<RunRequest, ParseFailure, ParseExit> ParseCommandLine(int argc, char** argv) {
  RunRequest options;
  CLI::App app{"Loads a plug-in of the host's plug-in interface as the host would, and shows what the host "
               "sees: the interface level, the registered classes, the plug-in's diagnostic lines and what it "
               "leaked. hostsim merge and hostsim diff read its --json documents instead (see hostsim merge --help, "
               "hostsim diff --help).",
               "hostsim"};
  app.footer(StatusesAndExamples());
  // The same options on every system: on Windows a path such as /dir/plugin.dll is no option.
  app.allow_windows_style_options(false);
  char current[32];
  std::snprintf(current, sizeof current, "%.2f", kCurrentHostVersion);
  app.set_version_flag("--version", std::string("hostsim ") + HOSTSIM_VERSION + ", emulating host " + current);
  app.add_option("PLUGIN", options.plugin, "the plug-in library to load")->required()->type_name("FILE");
  // The completion scripts, written from this table at build time; no plug-in, no help entry.
  if (argc == 3 && std::string_view(argv[1]) == "--completion") {
    std::optional<std::string> script = CompletionScript(argv[2]);
    if (!script) return ParseFailure{"--completion: " + Echo(argv[2]) + " is not bash or zsh"};
    std::fputs(script->c_str(), stdout);
    return ParseExit{0};
  }
  std::vector<Texts> given(std::size(kOptions));
  std::map<std::string_view, CLI::Option*> byName;
  // --help lists the rows by group, in the order of OptionGroup; within one, in the table's order.
  std::vector<std::size_t> helpOrder(std::size(kOptions));
  for (std::size_t i = 0; i < helpOrder.size(); ++i) helpOrder[i] = i;
  std::stable_sort(helpOrder.begin(), helpOrder.end(),
                   [](std::size_t a, std::size_t b) { return kOptions[a].group < kOptions[b].group; });
  for (std::size_t i : helpOrder) {
    const OptionRow& row = kOptions[i];
    CLI::Option* option = nullptr;
    const std::string help(row.help);
    if (row.kind == kFlag) {
      option = app.add_flag(std::string(row.name), help);
    } else {
      option = app.add_option(std::string(row.name), given[i], help)
                   ->type_name(std::string(row.valueName))
                   ->expected(1)
                   ->allow_extra_args(false);
      option->multi_option_policy(row.kind == kRepeated ? CLI::MultiOptionPolicy::TakeAll
                                                        : CLI::MultiOptionPolicy::Throw);
    }
    option->group(std::string(GroupHeading(row.group)));
    byName[row.name] = option;
  }
  for (const Exclusion& exclusion : kExclusions) {
    for (std::string_view other : exclusion.others) byName[exclusion.option]->excludes(byName[other]);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(FitHelpToColumns(app.help()).c_str(), stdout);
    return ParseExit{0};
  } catch (const CLI::Success& done) {  // --version
    return ParseExit{app.exit(done)};
  } catch (const CLI::ParseError& failure) {
    return ParseFailure{OneLine(failure.what(), kLongestEcho * 2) + " (see hostsim --help)"};
  }
  std::size_t seedUses = 0;
  for (std::size_t i = 0; i < std::size(kOptions); ++i) {
    const OptionRow& row = kOptions[i];
    std::size_t uses = byName[row.name]->count();
    if (uses == 0) continue;
    if (row.name == "--seed") seedUses = uses;
    Texts texts = row.kind == kFlag ? Texts(uses) : given[i];
    if (std::optional<std::string> failure = row.read(options, texts)) return ParseFailure{*failure};
  }
  if (std::optional<std::string> failure = CheckValues(options, seedUses)) return ParseFailure{*failure};
  return options;
}

namespace {

// A sub-command's own small command line: its help, its bad input in one line.
template <typename Request>
std::variant<Request, ParseFailure, ParseExit> ParseSubcommand(CLI::App& app, std::vector<std::string> words,
                                                               Request request) {
  app.footer(StatusesAndExamples());
  app.allow_windows_style_options(false);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  try {
    app.parse(static_cast<int>(argv.size()) - 1, argv.data() + 1);  // after the program's name
  } catch (const CLI::CallForHelp&) {
    std::fputs(FitHelpToColumns(app.help()).c_str(), stdout);
    return ParseExit{0};
  } catch (const CLI::ParseError& failure) {
    return ParseFailure{OneLine(failure.what(), kLongestEcho * 2) + " (see " + app.get_name() + " --help)"};
  }
  return request;
}

}  // namespace

std::variant<MergeRequest, ParseFailure, ParseExit> ParseMergeWords(std::vector<std::string> words) {
  MergeRequest request;
  CLI::App app{"Makes one document of the --json documents of the N parts of one run of --sweep, --fuzz or "
               "--matrix with --shard I/N, equal to the document of the run unsharded, and writes it to standard "
               "output; exit 1 on any finding, or on a version of the matrix that gave no report.",
               "hostsim merge"};
  app.add_option("PART", request.documents, "the --json document of one part, every part once, in any order")
      ->required()
      ->type_name("FILE");
  app.add_option("--junit", request.junit, "write the merged results to FILE as JUnit XML as well")->type_name("FILE");
  app.add_option("--baseline", request.baseline,
                 "compare the merged results with an earlier --json document, as --baseline does")
      ->type_name("FILE");
  auto parsed = ParseSubcommand(app, words, MergeRequest{});
  if (std::holds_alternative<MergeRequest>(parsed)) return request;
  return std::visit([](auto&& other) -> std::variant<MergeRequest, ParseFailure, ParseExit> { return other; }, parsed);
}

std::variant<DiffRequest, ParseFailure, ParseExit> ParseDiffWords(std::vector<std::string> words) {
  DiffRequest request;
  CLI::App app{"Compares what two builds of a plug-in show the host, per interval of host versions: classes, "
               "members and their declarations, flags and constants added, removed or changed, each with the "
               "host versions where it is seen; exit 9 when something an application built against OLD uses is "
               "gone.",
               "hostsim diff"};
  app.add_option("OLD", request.old, "the --matrix --json document (or the --json listing) of the older build")
      ->required()
      ->type_name("FILE");
  app.add_option("NEW", request.fresh, "the same of the newer build")->required()->type_name("FILE");
  app.add_flag("--json", request.json, "write the differences as one JSON document");
  auto parsed = ParseSubcommand(app, words, DiffRequest{});
  if (std::holds_alternative<DiffRequest>(parsed)) return request;
  return std::visit([](auto&& other) -> std::variant<DiffRequest, ParseFailure, ParseExit> { return other; }, parsed);
}

std::variant<RunRequest, ParseFailure, ParseExit> ParseWords(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

}  // namespace hostsim::cli
