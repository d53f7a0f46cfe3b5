// The command line of hostsim, read into plain options.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "hostsim/host.h"

namespace hostsim::cli {

// Exit statuses of the tool.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFindings = 1;  // lint errors or leaks
inline constexpr int kExitBadInput = 2;  // what the person asked for cannot be done
inline constexpr int kExitCrashed = 3;   // the plug-in stopped the process

struct ToolOptions {
  std::string plugin;
  std::string hostVersion = "current";  // as written: a number, "nan", "none" or "current"
  bool runtime = false;
  std::vector<std::string> environment;  // NAME=VALUE
  std::vector<std::string> missingEntries;
  std::vector<std::string> calls;
  std::optional<std::int64_t> handle;
  bool matrix = false;
  bool lint = false;
  bool json = false;
};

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
