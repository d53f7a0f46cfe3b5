// The frames a worker sends its supervisor, the same on every system: a
// secret, a kind byte, a 32-bit length, the bytes and the secret again. The
// secret is drawn by the supervisor and known only to the worker, so bytes
// that anything else writes into the channel (the plug-in, or a process it
// started, holding an inherited descriptor) are never taken for a frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "hostsim/cli/supervision/verdict.h"

namespace hostsim::cli {

using FrameSecret = std::array<char, 16>;

inline constexpr char kPhaseFrame = 'P';
inline constexpr char kResultFrame = 'R';
inline constexpr char kOutOfMemoryFrame = 'M';
inline constexpr char kStreamFrame = 'S';   // output shown only if no result follows (StreamOutput)
inline constexpr char kExitingFrame = 'E';  // the process is ending by an exit of its own (where the system tells)
inline constexpr std::size_t kFrameHeader = sizeof(FrameSecret) + 1 + 4;  // secret, kind, length
inline constexpr std::size_t kEmptyFrameSize = kFrameHeader + sizeof(FrameSecret);

std::string Frame(const FrameSecret& secret, char kind, std::string_view payload);

// A result as a frame's payload, and back (nullopt for a malformed one).
std::string EncodeResult(const RunResult& result);
std::optional<RunResult> DecodeResult(std::string_view payload);

// The worker's work, as every system's worker runs it: memory that runs out
// goes to `onNoMemory` (which ends the process), any other exception becomes
// an internal error with the crash status.
RunResult RunWork(const std::function<RunResult()>& work, void (*onNoMemory)());

// What the worker sent, read as frames. The channel carries the worker's
// frames and nothing else: at the first byte that is no frame of the
// worker's, a second result or a phase after it, the report is `tampered`,
// holds no result and takes nothing more.
struct WorkerReport {
  std::string pending;
  std::string phase = std::string(kPhaseStarting);
  std::optional<RunResult> result;
  std::string streamed;  // the stream frames' bytes, in order
  bool outOfMemory = false;
  bool exiting = false;  // the process began an exit of its own before the worker's result
  bool phaseChanged = false;
  bool tampered = false;

  void Take(const FrameSecret& secret, const char* bytes, std::size_t size);
};

// The verdict on a worker from what it sent and how it ended: a worker that
// sent no result still shows what it streamed.
RunResult WorkerVerdict(const WorkerReport& report, const WorkerEnding& ending, const WorkerBounds& bounds);

}  // namespace hostsim::cli
