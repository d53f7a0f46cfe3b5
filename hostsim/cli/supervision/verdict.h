// What hostsim says about a worker: the phases it names, how the system saw
// it end, and the one verdict (status and line) drawn from both. Each
// system's supervisor only tells how the worker ended; the words are here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hostsim::cli {

// What the tool does: text for standard output, one line for standard error
// (or ""), and its exit status.
struct RunResult {
  int status = 0;
  std::string output;
  std::string failure;
};

// The phases a worker names, as the lines that end it read them.
inline constexpr std::string_view kPhaseStarting = "starting";
inline constexpr std::string_view kPhaseLoading = "loading the plug-in";
inline constexpr std::string_view kPhaseLoadingEveryVersion = "loading the plug-in at every host version";
inline constexpr std::string_view kPhaseReporting = "reporting";
inline constexpr std::string_view kPhaseUnloading = "unloading the plug-in";
inline constexpr std::string_view kPhaseEnding = "ending";
std::string CallingPhase(std::string_view expression);  // "calling NSTimeZoneZVK.Name"

// The bounds a worker runs under.
struct WorkerBounds {
  double timeoutSeconds = 0;         // each phase
  std::uint64_t memoryLimitBytes = 0;  // its data (0: none)
};

// How a worker ended, as its system reports it.
struct WorkerEnding {
  enum class Kind {
    kExited,          // `code` is its exit status
    kAborted,         // abort(), SIGABRT
    kStopped,         // a fault or signal; `stop` names it ("SIGSEGV", "EXCEPTION_ACCESS_VIOLATION")
    kTimedOut,        // ended by the supervisor when a phase outlasted the bound
    kOverMemoryLimit, // it asked for more memory than the limit lets it have
    kInterrupted,     // ended because hostsim got signal `code`
  };
  Kind kind = Kind::kExited;
  int code = 0;
  std::string stop;
};

// The verdict on a worker: `result` is what it reported (nullopt when it
// sent none), `phase` the phase it last named. A worker that reported and
// then ended otherwise than with the report's status keeps the report's
// output, with a line and kExitEndedAfterResult.
RunResult Verdict(const std::optional<RunResult>& result, const WorkerEnding& ending, std::string_view phase,
                  const WorkerBounds& bounds);

// "0.5", "60": seconds as the lines write them.
std::string SecondsText(double seconds);

// "2 GiB", "512 MiB", "1536 KiB": a size as the lines write it.
std::string SizeText(std::uint64_t bytes);

// "timed out after 0.5 seconds while loading the plug-in"
std::string TimedOutLine(double timeoutSeconds, std::string_view phase);

}  // namespace hostsim::cli
