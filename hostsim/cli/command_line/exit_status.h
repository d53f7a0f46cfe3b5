// The exit statuses of hostsim, the same on every system, and the one table
// that --help (and so the manual page) writes them from.
#pragma once

#include <string_view>

namespace hostsim::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFindings = 1;         // lint errors, leaks, sweep or fuzz findings
inline constexpr int kExitBadInput = 2;         // what the person asked for cannot be done
inline constexpr int kExitCrashed = 3;          // the plug-in stopped the process: a crash, exit or abort
inline constexpr int kExitTimedOut = 4;         // the load or a call outlasted --timeout
inline constexpr int kExitOutputFailed = 5;     // standard output could not be written
inline constexpr int kExitEndedAfterResult = 6; // the worker's own ending went wrong after its report was made
inline constexpr int kExitOverMemoryLimit = 7;  // the worker went over --memory-limit
inline constexpr int kExitCannotRun = 8;        // hostsim could not start a process of its own (a worker, a child)
inline constexpr int kExitSomethingGone = 9;    // hostsim diff: what an application built against OLD uses is gone

// hostsim was asked to stop by signal `number` (SIGINT, SIGTERM, SIGHUP; on
// Windows the console's Ctrl+C or Ctrl+Break count as SIGINT): the shells'
// convention.
constexpr int ExitStatusForSignal(int number) { return 128 + number; }

struct ExitStatusMeaning {
  std::string_view status;  // as the help writes it: "3", "128+N"
  std::string_view meaning;
};

inline constexpr ExitStatusMeaning kExitStatusMeanings[] = {
    {"0", "done"},
    {"1", "lint errors, leaks, or --sweep or --fuzz findings found (with --baseline: new ones only)"},
    {"2", "bad input: what was wrong goes to standard error in one line"},
    {"3", "the plug-in stopped the process: it crashed, aborted or called exit"},
    {"4", "timed out: the load or a call outlasted --timeout"},
    {"5", "the output could not be written"},
    {"6", "the report was made, then the plug-in ended the worker otherwise (an exit handler's exit or crash)"},
    {"7", "the plug-in went over --memory-limit"},
    {"8", "hostsim could not start a process of its own (a worker or a child): its error, not the plug-in's"},
    {"9", "hostsim diff: something an application built against OLD uses is gone (a class, member or constant "
          "removed, or a declaration or constant changed)"},
    {"128+N", "stopped by signal N (SIGINT, SIGTERM or SIGHUP); every worker and child ended, nothing they gave "
              "reported, every private folder removed"},
};

}  // namespace hostsim::cli
