// Frames of the worker's channel: made, and found again among other bytes.
#include "hostsim/cli/supervision/worker_frames.h"

#include <algorithm>
#include <exception>
#include <new>
#include <system_error>

#include "hostsim/cli/command_line/exit_status.h"

namespace hostsim::cli {
namespace {

constexpr std::uint64_t kLargestFrame = std::uint64_t{1} << 31;

void AppendNumber(std::string& bytes, std::uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t ReadNumber(std::string_view bytes, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return value;
}

}  // namespace

std::string Frame(const FrameSecret& secret, char kind, std::string_view payload) {
  std::string frame(secret.data(), secret.size());
  frame += kind;
  AppendNumber(frame, payload.size(), 4);
  frame.append(payload);
  frame.append(secret.data(), secret.size());
  return frame;
}

std::string EncodeResult(const RunResult& result) {
  std::string payload;
  AppendNumber(payload, static_cast<std::uint32_t>(result.status), 4);
  AppendNumber(payload, result.output.size(), 4);
  return payload + result.output + result.failure;
}

std::optional<RunResult> DecodeResult(std::string_view payload) {
  if (payload.size() < 8) return std::nullopt;
  RunResult result;
  result.status = static_cast<int>(ReadNumber(payload, 4));
  std::uint64_t outputSize = ReadNumber(payload.substr(4), 4);
  if (outputSize > payload.size() - 8) return std::nullopt;
  result.output = std::string(payload.substr(8, outputSize));
  result.failure = std::string(payload.substr(8 + outputSize));
  return result;
}

RunResult RunWork(const std::function<RunResult()>& work, void (*onNoMemory)()) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    onNoMemory();
  } catch (const std::system_error& failure) {  // a thread the system would not start: hostsim's own failure
    if (failure.code() == std::errc::resource_unavailable_try_again) {
      return {kExitCannotRun, "", std::string("cannot start a thread: ") + failure.code().message()};
    }
    return {kExitCrashed, "", std::string("internal error: ") + failure.what()};
  } catch (const std::exception& failure) {
    return {kExitCrashed, "", std::string("internal error: ") + failure.what()};
  }
  return {kExitCrashed, "", "internal error: no memory"};
}

void WorkerReport::Take(const FrameSecret& secret, const char* bytes, std::size_t size) {
  if (tampered) return;
  pending.append(bytes, size);
  std::string_view key(secret.data(), secret.size());
  // Only the worker writes here, frame after frame: any other byte is the
  // plug-in's, and from then on nothing that came is trusted.
  auto tamper = [&] {
    tampered = true;
    result.reset();
    pending.clear();
  };
  for (;;) {
    std::string_view rest(pending);
    if (rest.substr(0, key.size()) != key.substr(0, std::min(rest.size(), key.size()))) return tamper();
    if (rest.size() < kFrameHeader) return;
    std::uint64_t length = ReadNumber(rest.substr(key.size() + 1), 4);
    if (length > kLargestFrame) return tamper();
    if (rest.size() < kFrameHeader + length + key.size()) return;
    if (rest.substr(kFrameHeader + length, key.size()) != key) return tamper();
    std::string_view payload = rest.substr(kFrameHeader, length);
    char kind = rest[key.size()];
    if (kind == kPhaseFrame) {
      if (result) return tamper();  // the worker names no phase after its result
      phase = std::string(payload);
      phaseChanged = true;
    } else if (kind == kResultFrame) {
      if (result) return tamper();  // it sends one
      result = DecodeResult(payload);
      if (!result) return tamper();
    } else if (kind == kStreamFrame) {
      if (result) return tamper();  // streamed output comes before the result
      streamed.append(payload);
    } else if (kind == kOutOfMemoryFrame) {
      outOfMemory = true;
    } else if (kind == kExitingFrame) {
      exiting = exiting || !result;  // the worker's own exit, after its result, is no exit of the plug-in's
    }
    pending.erase(0, kFrameHeader + length + key.size());
  }
}

RunResult WorkerVerdict(const WorkerReport& report, const WorkerEnding& ending, const WorkerBounds& bounds) {
  RunResult verdict = Verdict(report.result, ending, report.phase, bounds);
  if (!report.result) verdict.output = report.streamed;
  return verdict;
}

}  // namespace hostsim::cli
