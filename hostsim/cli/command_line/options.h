// The command line of hostsim, read into one request: what to run, at which
// host, under which bounds. The parser, ToArguments() and --help are made
// from one table of options (options.cpp), so every child hostsim and every
// printed replay is a request written back as arguments.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "hostsim/cli/modes/fail_call.h"
#include "hostsim/cli/modes/shard.h"
#include "hostsim/cli/command_line/exit_status.h"
#include "hostsim/cli/writers/colour.h"
#include "hostsim/host.h"

namespace hostsim::cli {

// The bound of the load and of each call unless --timeout says otherwise;
// a normal run takes a fraction of a second, even under valgrind.
inline constexpr double kDefaultTimeoutSeconds = 60;
inline constexpr double kLongestTimeoutSeconds = 86400;

// The worker's data (heap and writable mappings) unless --memory-limit says
// otherwise: hostsim with the shipped plug-in uses a few MiB, so only a
// plug-in that runs away reaches it. Under a sanitizer, which reserves
// terabytes of shadow memory at start, there is no limit unless one is given.
inline constexpr std::uint64_t kDefaultMemoryLimitBytes = std::uint64_t{4} << 30;
inline constexpr std::uint64_t kSmallestMemoryLimitBytes = std::uint64_t{16} << 20;
inline constexpr std::uint64_t kLargestMemoryLimitBytes = std::uint64_t{1} << 40;

// The most children --jobs lets run at once.
inline constexpr std::int64_t kMostJobs = 1024;

// --threads: the most threads a call runs on at once, and the rounds of each
// call unless --repeat says otherwise.
inline constexpr std::int64_t kMostThreads = 256;
inline constexpr std::size_t kDefaultRepeat = 20;
inline constexpr std::int64_t kMostRepeat = 1'000'000;

struct RunRequest {
  std::string plugin;
  std::string hostVersion = "current";  // as written: a number, "nan", "none" or "current"
  bool runtime = false;
  std::vector<std::string> environment;  // NAME=VALUE
  std::vector<std::string> missingEntries;
  std::vector<std::string> knownTypes;  // classes other plug-ins register
  std::vector<std::string> calls;
  std::optional<std::string> recheck;  // --recheck: made before and after the calls, the two answers compared
  std::optional<std::int64_t> handle;
  std::optional<std::string> versions;  // --versions LIST for --matrix and --lint; unset: search
  bool matrix = false;
  bool lint = false;
  bool json = false;
  bool runOnly = false;  // --json writes what the run did, not the listing (a sweep's child)
  bool countVersionCalls = false;  // --json adds versionCalls (a version search's child)
  double timeoutSeconds = kDefaultTimeoutSeconds;
  bool timeoutGiven = false;        // a replay names --timeout only where the run was given one
  bool trace = false;               // show every host call of the load and of each call
  std::optional<FailCall> failCall;  // fail one host call of the run
  bool sweep = false;               // fail each host call of each path in turn, each run in a worker of its own
  // --ways: the ways --sweep fails each host call in; by default the host's own.
  std::vector<FailureWay> sweepWays{kHostFailureWays.begin(), kHostFailureWays.end()};
  bool waysGiven = false;
  std::optional<std::size_t> fuzzCount;  // --fuzz N: calls per member
  std::uint64_t fuzzSeed = 1;
  std::vector<std::string> fuzzMembers;  // only these, in this process
  std::optional<std::size_t> threads;    // --threads N: each call on N threads at once
  std::optional<std::size_t> repeat;     // --repeat R: the rounds of --threads; nullopt: kDefaultRepeat
  std::string junit;                     // --junit FILE: the results as JUnit XML as well
  std::string report;                    // --report FILE.html: the results as one page as well
  std::string baseline;                  // --baseline FILE: only what that document does not hold fails
  std::optional<Shard> shard;            // --shard I/N: this part of the sweep's or the fuzz's runs
  bool onlyFailed = false;               // the text shows only what failed
  std::optional<std::uint64_t> memoryLimitBytes;  // as given; nullopt: the default
  std::optional<std::size_t> jobs;                // children at once; nullopt: the processors this process may use
  bool verbose = false;                           // the text shows the clean paths and members too
  ColourWhen colour = ColourWhen::kAuto;           // --color

  bool operator==(const RunRequest&) const = default;
};

// The name the modes knew the request by.
using ToolOptions = RunRequest;

// The arguments (after the program's name) that the parser reads back into
// `request`: ParseCommandLine of them gives `request` again, for every
// request the parser can give. The plug-in comes first, or last after "--"
// when it starts with "-"; a value that starts with "-" is written
// "--option=value".
std::vector<std::string> ToArguments(const RunRequest& request);

// The request with every mode, output and report option taken out: the load
// at the same host under the same bounds, which each mode's children and
// replays start from.
RunRequest PlainLoad(const RunRequest& request);

// Whether the option of that name ("--timeout") is one PlainLoad() keeps: the
// host and the bounds.
bool IsLoadOption(std::string_view name);

// The memory limit a worker runs under for these options: the one given, or
// the default (none under a sanitizer).
std::uint64_t MemoryLimitFor(const RunRequest& options);

// An integer written exactly: an optional "-" and decimal digits, nothing
// else, within 64 bits. nullopt for anything else, the empty text included.
std::optional<std::int64_t> ParseExactInteger(const std::string& text);

// A positive number of seconds, at most a day: a decimal number with an
// optional fraction and exponent ("2", "0.5", "1e-05").
std::optional<double> ParseSeconds(const std::string& text);

// The shortest text ParseSeconds reads back as exactly `seconds`.
std::string ExactSecondsText(double seconds);

// A size from 16 MiB to 1 TiB: digits with K, M, G or T (binary units, either
// case) or none for bytes ("512M", "4G").
std::optional<std::uint64_t> ParseSize(const std::string& text);

// The version a host of that text reports: nullopt inside for a host without
// REALGetRBVersion. The outer nullopt means the text is not a version.
std::optional<std::optional<double>> ParseHostVersion(const std::string& text);

// What an author is doing with an option, as --help groups them.
enum class OptionGroup { kInspect, kCall, kValidate, kReport, kLimits };

// The heading --help gives a group: "Inspect what the host sees".
std::string_view GroupHeading(OptionGroup group);

// One option as the shell completion scripts know it: its name, whether a
// value follows, its group and what the value completes with: "" nothing,
// "{file}" files, "{entry}" the host's entry names, "{way}" the ways of
// --fail-call and all, else the words of a fixed set ("auto always never").
struct OptionSummary {
  std::string name;
  bool takesValue = false;
  bool repeated = false;
  OptionGroup group = OptionGroup::kInspect;
  std::string help;
  std::vector<std::string> values;  // the fixed words, entry names or ways; empty for files or free text
  bool files = false;
};
std::vector<OptionSummary> OptionSummaries();

// The options a Host is made with for these tool options (already checked).
HostOptions HostOptionsFor(const RunRequest& options);

// Parses the command line; on --help or --version prints the text and yields
// an exit status; on bad input yields one line saying what was wrong.
struct ParseFailure {
  std::string line;
};
struct ParseExit {
  int status;
};
std::variant<RunRequest, ParseFailure, ParseExit> ParseCommandLine(int argc, char** argv);

// The same for words (program name first), as a test or a planner holds them.
std::variant<RunRequest, ParseFailure, ParseExit> ParseWords(std::vector<std::string> words);

// hostsim merge PART.json ...: the --json documents of the N parts of one
// sharded run, made one.
struct MergeRequest {
  std::vector<std::string> documents;
  std::string junit;     // --junit FILE
  std::string baseline;  // --baseline FILE
};

// hostsim diff OLD.json NEW.json: what two builds of a plug-in show the host.
struct DiffRequest {
  std::string old;
  std::string fresh;
  bool json = false;
};

// The words after "hostsim merge" or "hostsim diff" (the program's name and
// the sub-command first), read as ParseCommandLine reads the rest.
std::variant<MergeRequest, ParseFailure, ParseExit> ParseMergeWords(std::vector<std::string> words);
std::variant<DiffRequest, ParseFailure, ParseExit> ParseDiffWords(std::vector<std::string> words);

}  // namespace hostsim::cli
