// The worker process is this program started again, with the argument
// --hostsim-worker=HANDLE first: it runs the same command line up to
// RunSupervised, does the work there and sends its phases and its result over
// the inherited pipe HANDLE as frames (a kind byte, a 32-bit length, the
// bytes). The supervisor keeps it in a job object that ends it, and
// everything it started, when a phase outlasts the bound or the run ends.
#include "hostsim/cli/supervisor.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "hostsim/cli/child_process.h"
#include "hostsim/cli/crash_guard.h"
#include "hostsim/cli/one_line.h"
#include "hostsim/cli/options.h"
#include "hostsim/cli/win32/abort_status.h"
#include "hostsim/cli/win32/process_start.h"
#include "hostsim/platform/win32/private_folders.h"
#include "hostsim/platform/win32/system_text.h"

namespace hostsim::cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kWorkerArgument = "--hostsim-worker=";
constexpr char kPhaseFrame = 'P';
constexpr char kResultFrame = 'R';
constexpr std::size_t kFrameHeader = 5;
constexpr auto kGraceAfterResult = std::chrono::seconds(10);  // for the worker to exit once it has answered
// A new process costs far more than a fork (seconds under an emulator), and
// that is no time of the plug-in's: until the worker names its first phase,
// it has at least this long.
constexpr double kWorkerStartSeconds = 30;
// The worker and what it starts, at once: room for a plug-in's helpers, none for a fork bomb.
constexpr DWORD kWorkerProcesses = 64;
constexpr std::uint64_t kWorkerMemory = std::uint64_t{4} << 30;

std::vector<std::string> gArguments;  // the command line without the program, to start the worker with
HANDLE gReport = nullptr;             // the worker's end of the pipe; null outside a worker
std::mutex gPhaseMutex;
std::string gPhase = "starting";

void AppendNumber(std::string& bytes, std::uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t ReadNumber(std::string_view bytes, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return value;
}

void SendFrame(char kind, const std::string& payload) {
  if (!gReport) return;
  std::string frame(1, kind);
  AppendNumber(frame, payload.size(), 4);
  frame += payload;
  for (std::size_t done = 0; done < frame.size();) {
    DWORD put = 0;
    if (!WriteFile(gReport, frame.data() + done, static_cast<DWORD>(frame.size() - done), &put, nullptr) || !put) return;
    done += put;
  }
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

[[noreturn]] void RunWorker(const std::function<RunResult()>& work) {
  InstallCrashGuard();
  RunResult result;
  try {
    result = work();
  } catch (const std::exception& failure) {
    result = {kExitCrashed, "", std::string("internal error: ") + failure.what()};
  }
  SetPhase("ending");
  SendFrame(kResultFrame, EncodeResult(result));
  std::exit(result.status);  // through exit, as on POSIX: the plug-in's exit handlers run in the worker
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

// What the worker sent, read as frames by a thread of its own; `arrived` is
// set whenever a frame came.
struct WorkerReport {
  std::mutex mutex;
  HANDLE arrived = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::string pending;
  std::string phase = "starting";
  std::optional<RunResult> result;
  bool phaseChanged = false;

  ~WorkerReport() { CloseHandle(arrived); }

  void Take(const char* bytes, std::size_t size) {
    std::lock_guard lock(mutex);
    pending.append(bytes, size);
    while (pending.size() >= kFrameHeader) {
      std::uint64_t length = ReadNumber(std::string_view(pending).substr(1), 4);
      if (pending.size() < kFrameHeader + length) break;
      std::string_view payload = std::string_view(pending).substr(kFrameHeader, length);
      if (pending[0] == kPhaseFrame) {
        phase = std::string(payload);
        phaseChanged = true;
      } else if (pending[0] == kResultFrame) {
        result = DecodeResult(payload);
      }
      pending.erase(0, kFrameHeader + length);
    }
    SetEvent(arrived);
  }

  void ReadAll(HANDLE pipe) {
    char buffer[1 << 14];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) Take(buffer, got);
  }
};

RunResult Verdict(WorkerReport& report, DWORD code, bool timedOut, double timeoutSeconds) {
  std::lock_guard lock(report.mutex);
  std::string phase = OneLine(report.phase);
  if (timedOut) {
    return {kExitTimedOut, "", "timed out after " + Seconds(timeoutSeconds) + " seconds while " + phase};
  }
  if (code == kAbortExitCode) return {kExitCrashed, "", "the plug-in aborted the process while " + phase};
  if (code >= 0xC0000000u) {
    return {kExitCrashed, "", "the process stopped with " + DescribeSignal(static_cast<int>(code)) + " while " + phase};
  }
  if (!report.result) {
    return {kExitCrashed, "",
            "the plug-in ended the process with exit status " + std::to_string(code) + " while " + phase};
  }
  RunResult result = *report.result;
  result.status = static_cast<int>(code);
  return result;
}

RunResult Supervise(double timeoutSeconds) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
    return {kExitBadInput, "", "cannot make a pipe: " + platform::SystemMessage(GetLastError())};
  }
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  std::vector<std::string> arguments = {std::string(kWorkerArgument) +
                                        std::to_string(reinterpret_cast<std::uintptr_t>(writeEnd))};
  arguments.insert(arguments.end(), gArguments.begin(), gArguments.end());
  auto bound = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds));
  double startSeconds = std::max(timeoutSeconds, kWorkerStartSeconds);
  double boundSeconds = startSeconds;  // of the phase under way
  auto milliseconds = [](Clock::duration left) {
    auto count = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
    return count > 0 ? static_cast<DWORD>(count) + 1 : DWORD{0};
  };
  // The start's bound holds from before the worker is created.
  Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(startSeconds));
  StandardHandles standard = {InheritableCopy(GetStdHandle(STD_INPUT_HANDLE), GENERIC_READ),
                              InheritableCopy(GetStdHandle(STD_OUTPUT_HANDLE), GENERIC_WRITE),
                              InheritableCopy(GetStdHandle(STD_ERROR_HANDLE), GENERIC_WRITE)};
  auto started = StartInJob(SelfExecutable(), arguments, standard, {writeEnd},
                            {.memoryBytes = kWorkerMemory, .processes = kWorkerProcesses},
                            milliseconds(deadline - Clock::now()));
  WorkerReport report;
  if (const auto* failure = std::get_if<std::string>(&started)) {
    CloseHandle(readEnd);
    if (*failure == kStartTimedOut) return Verdict(report, 0, true, startSeconds);
    return {kExitBadInput, "", "cannot start a worker process: " + *failure};
  }
  StartedChild worker = std::get<StartedChild>(started);
  std::thread reader([&] { report.ReadAll(readEnd); });

  bool timedOut = false;
  HANDLE events[] = {worker.process, report.arrived};
  for (;;) {
    {
      std::lock_guard lock(report.mutex);
      if (report.phaseChanged) {
        report.phaseChanged = false;
        deadline = Clock::now() + bound;
        boundSeconds = timeoutSeconds;
      }
      if (report.result && deadline - Clock::now() > kGraceAfterResult) deadline = Clock::now() + kGraceAfterResult;
    }
    DWORD woken = WaitForMultipleObjects(2, events, FALSE, milliseconds(deadline - Clock::now()));
    if (woken == WAIT_OBJECT_0) break;
    if (woken == WAIT_TIMEOUT && Clock::now() >= deadline) {
      timedOut = true;
      TerminateJobObject(worker.job, kExitTimedOut);
      WaitForSingleObject(worker.process, INFINITE);
      break;
    }
  }
  // Whatever the plug-in started and left behind; the pipe closes with them.
  TerminateJobObject(worker.job, kExitCrashed);
  reader.join();
  CloseHandle(readEnd);
  DWORD code = 0;
  GetExitCodeProcess(worker.process, &code);
  CloseHandle(worker.process);
  CloseHandle(worker.job);
  platform::RemovePrivateFoldersOf(worker.id);  // the worker's copy, when the plug-in ended it
  return Verdict(report, code, timedOut, boundSeconds);
}

}  // namespace

void PrepareSupervision(std::vector<std::string>& arguments) {
  if (arguments.size() > 1 && arguments[1].starts_with(kWorkerArgument)) {
    std::uintptr_t value = std::strtoull(arguments[1].c_str() + kWorkerArgument.size(), nullptr, 10);
    gReport = reinterpret_cast<HANDLE>(value);
    // The plug-in's own children get no copy of it.
    SetHandleInformation(gReport, HANDLE_FLAG_INHERIT, 0);
    arguments.erase(arguments.begin() + 1);
  }
  gArguments.assign(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
}

void SetPhase(std::string_view phase) {
  std::lock_guard lock(gPhaseMutex);
  gPhase = std::string(phase);
  SendFrame(kPhaseFrame, gPhase);
}

std::string CurrentPhase() {
  std::lock_guard lock(gPhaseMutex);
  return OneLine(gPhase);
}

RunResult RunSupervised(const std::function<RunResult()>& work, double timeoutSeconds) {
  if (gReport) RunWorker(work);
  return Supervise(timeoutSeconds);
}

}  // namespace hostsim::cli
