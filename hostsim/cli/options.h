// The command line of hostsim, read into plain options.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "hostsim/cli/fail_call.h"
#include "hostsim/cli/exit_status.h"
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

struct ToolOptions {
  std::string plugin;
  std::string hostVersion = "current";  // as written: a number, "nan", "none" or "current"
  bool runtime = false;
  std::vector<std::string> environment;  // NAME=VALUE
  std::vector<std::string> missingEntries;
  std::vector<std::string> knownTypes;  // classes other plug-ins register
  std::vector<std::string> calls;
  std::optional<std::int64_t> handle;
  std::optional<std::string> versions;  // --versions LIST for --matrix and --lint; unset: search
  bool matrix = false;
  bool lint = false;
  bool json = false;
  double timeoutSeconds = kDefaultTimeoutSeconds;
  bool timeoutGiven = false;
  bool trace = false;               // show every host call of the load and of each call
  std::optional<FailCall> failCall;  // fail one host call of the run
  bool sweep = false;               // fail each host call of each path in turn, each run in a worker of its own
  // --ways: the ways --sweep fails each host call in; by default the host's own.
  std::vector<FailureWay> sweepWays{kHostFailureWays.begin(), kHostFailureWays.end()};
  bool waysGiven = false;
  std::optional<std::size_t> fuzzCount;  // --fuzz N: calls per member
  std::uint64_t fuzzSeed = 1;
  std::vector<std::string> fuzzMembers;  // only these, in this process
  std::string junit;                     // --junit FILE: the results as JUnit XML as well
  bool onlyFailed = false;               // the text shows only what failed
  std::optional<std::uint64_t> memoryLimitBytes;  // as given; nullopt: the default
  // The options given that every child of --matrix and --lint gets as they
  // were given, drawn from the option definitions ("--env=A=1", "--runtime").
  std::vector<std::string> childOptions;
};

// The memory limit a worker runs under for these options: the one given, or
// the default (none under a sanitizer).
std::uint64_t MemoryLimitFor(const ToolOptions& options);

// An integer written exactly: an optional "-" and decimal digits, nothing
// else, within 64 bits. nullopt for anything else, the empty text included.
std::optional<std::int64_t> ParseExactInteger(const std::string& text);

// A positive number of seconds, at most a day: digits with an optional
// fraction ("2", "0.5").
std::optional<double> ParseSeconds(const std::string& text);

// A size from 16 MiB to 1 TiB: digits with K, M, G or T (binary units, either
// case) or none for bytes ("512M", "4G").
std::optional<std::uint64_t> ParseSize(const std::string& text);

// The version a host of that text reports: nullopt inside for a host without
// REALGetRBVersion. The outer nullopt means the text is not a version.
std::optional<std::optional<double>> ParseHostVersion(const std::string& text);

// The options a Host is made with for these tool options (already checked).
HostOptions HostOptionsFor(const ToolOptions& options);

// Parses the command line; on --help or --version prints the text and yields
// an exit status; on bad input yields one line saying what was wrong.
struct ParseFailure {
  std::string line;
};
struct ParseExit {
  int status;
};
std::variant<ToolOptions, ParseFailure, ParseExit> ParseCommandLine(int argc, char** argv);

}  // namespace hostsim::cli
