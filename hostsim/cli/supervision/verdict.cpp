// The verdict texts, written once for every system.
#include "hostsim/cli/supervision/verdict.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "hostsim/cli/command_line/exit_status.h"
#include "hostsim/cli/supervision/supervision_policy.h"
#include "hostsim/one_line.h"

namespace hostsim::cli {

std::string CallingPhase(std::string_view expression) { return "calling " + std::string(expression); }

std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

std::string SizeText(std::uint64_t bytes) {
  constexpr const char* kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  std::size_t unit = 0;
  while (unit + 1 < std::size(kUnits) && bytes >= 1024 && bytes % 1024 == 0) {
    bytes /= 1024;
    ++unit;
  }
  return std::to_string(bytes) + " " + kUnits[unit];
}

std::string TimedOutLine(double timeoutSeconds, std::string_view phase) {
  return "timed out after " + SecondsText(timeoutSeconds) + " seconds while " + OneLine(phase);
}

RunResult Verdict(const std::optional<RunResult>& result, const WorkerEnding& ending, std::string_view phase,
                  const WorkerBounds& bounds) {
  using Kind = WorkerEnding::Kind;
  std::string during = " while " + OneLine(phase);
  switch (ending.kind) {
    case Kind::kTimedOut:
      if (result) {  // the phase's bound, or the grace after the result if that ended first
        double bound = std::min(bounds.timeoutSeconds, std::chrono::duration<double>(kGraceAfterResult).count());
        return {kExitEndedAfterResult, result->output, TimedOutLine(bound, phase) + ", after the report was made"};
      }
      return {kExitTimedOut, "", TimedOutLine(bounds.timeoutSeconds, phase)};
    case Kind::kInterrupted:
      return {ExitStatusForSignal(ending.code), "", "stopped by " + OneLine(ending.stop) + during};
    case Kind::kOverMemoryLimit:
      return {kExitOverMemoryLimit, "",
              "the plug-in went over the memory limit of " + SizeText(bounds.memoryLimitBytes) + during};
    default:
      break;
  }
  std::string how = ending.kind == Kind::kAborted   ? "the plug-in aborted the process"
                    : ending.kind == Kind::kStopped ? "the process stopped with " + OneLine(ending.stop)
                                                    : "the plug-in ended the process with exit status " +
                                                          std::to_string(ending.code);
  if (!result) return {kExitCrashed, "", how + during};
  if (ending.kind == Kind::kExited && ending.code == result->status) return *result;
  return {kExitEndedAfterResult, result->output, how + during + ", after the report was made"};
}

}  // namespace hostsim::cli
