// The worker process is this program started again, with the argument
// --hostsim-worker=HANDLE:SECRET first: it runs the same command line up to
// RunSupervised, does the work there and sends its phases and its result as
// frames (worker_frames.h) over the inherited pipe HANDLE, which no process it
// starts inherits. The supervisor keeps it in a job object (kill on close, a
// process limit, the memory limit) that ends it, and everything it started,
// when a phase outlasts the bound, at an interruption or when the run ends.
#include "hostsim/cli/supervisor.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <optional>
#include <random>
#include <thread>

#include "hostsim/cli/child_process.h"
#include "hostsim/cli/crash_guard.h"
#include "hostsim/cli/exit_status.h"
#include "hostsim/cli/interruption.h"
#include "hostsim/cli/win32/abort_status.h"
#include "hostsim/cli/win32/process_start.h"
#include "hostsim/cli/win32/wake.h"
#include "hostsim/cli/worker_frames.h"
#include "hostsim/one_line.h"
#include "hostsim/platform/win32/private_folders.h"
#include "hostsim/platform/win32/system_text.h"

namespace hostsim::cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kWorkerArgument = "--hostsim-worker=";
constexpr auto kGraceAfterResult = std::chrono::seconds(10);  // for the worker to exit once it has answered
// A new process costs far more than a fork (seconds under an emulator), and
// that is no time of the plug-in's: until the worker names its first phase,
// it has at least this long.
constexpr double kWorkerStartSeconds = 30;
// The worker and what it starts, at once: room for a plug-in's helpers, none for a fork bomb.
constexpr DWORD kWorkerProcesses = 64;

std::vector<std::string> gArguments;  // the command line without the program, to start the worker with
HANDLE gReport = nullptr;             // the worker's end of the pipe; null outside a worker
FrameSecret gSecret{};
std::mutex gPhaseMutex;
std::string gPhase(kPhaseStarting);

void SendFrame(char kind, std::string_view payload) {
  if (!gReport) return;
  std::string frame = Frame(gSecret, kind, payload);
  for (std::size_t done = 0; done < frame.size();) {
    DWORD put = 0;
    if (!WriteFile(gReport, frame.data() + done, static_cast<DWORD>(frame.size() - done), &put, nullptr) || !put) return;
    done += put;
  }
}

// operator new found no memory: the job's limit, as the plug-in meets it.
void OnNoMemory() {
  SendFrame(kOutOfMemoryFrame, "");
  TerminateProcess(GetCurrentProcess(), kExitOverMemoryLimit);
}

[[noreturn]] void RunWorker(const std::function<RunResult()>& work) {
  InstallCrashGuard();
  std::set_new_handler(OnNoMemory);
  RunResult result = RunWork(work, OnNoMemory);
  SetPhase(kPhaseEnding);
  SendFrame(kResultFrame, EncodeResult(result));
  std::exit(result.status);  // through exit, as on POSIX: the plug-in's exit handlers run in the worker
}

FrameSecret DrawSecret() {
  std::random_device source;  // the system's generator (rand_s) on Windows
  FrameSecret secret;
  for (char& byte : secret) byte = static_cast<char>(source() & 0xFF);
  return secret;
}

std::string HexText(const FrameSecret& secret) {
  std::string text;
  for (char byte : secret) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(byte));
    text += pair;
  }
  return text;
}

FrameSecret SecretFromHex(std::string_view text) {
  FrameSecret secret{};
  for (std::size_t i = 0; i < secret.size() && 2 * i + 1 < text.size(); ++i) {
    secret[i] = static_cast<char>(std::strtoul(std::string(text.substr(2 * i, 2)).c_str(), nullptr, 16));
  }
  return secret;
}

// The frames, read by a thread of their own; `arrived` is set whenever bytes came.
struct ReportReader {
  std::mutex mutex;
  HANDLE arrived = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  WorkerReport report;
  FrameSecret secret;

  explicit ReportReader(const FrameSecret& s) : secret(s) {}
  ~ReportReader() { CloseHandle(arrived); }

  void ReadAll(HANDLE pipe) {
    char buffer[1 << 16];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      std::lock_guard lock(mutex);
      report.Take(secret, buffer, got);
      SetEvent(arrived);
    }
  }
};

// How the system saw the worker end, from its exit code.
WorkerEnding EndingOf(DWORD code) {
  using Kind = WorkerEnding::Kind;
  if (code == kAbortExitCode) return {Kind::kAborted, 0, ""};
  if (code >= 0xC0000000u) return {Kind::kStopped, static_cast<int>(code), DescribeSignal(static_cast<int>(code))};
  return {Kind::kExited, static_cast<int>(code), ""};
}

// Whether the job told of a process that went over its memory limit.
bool JobWentOverMemory(HANDLE port) {
  DWORD message = 0;
  ULONG_PTR key = 0;
  LPOVERLAPPED detail = nullptr;
  bool over = false;
  while (GetQueuedCompletionStatus(port, &message, &key, &detail, 0)) {
    over = over || message == JOB_OBJECT_MSG_JOB_MEMORY_LIMIT || message == JOB_OBJECT_MSG_PROCESS_MEMORY_LIMIT;
  }
  return over;
}

RunResult Supervise(const WorkerBounds& bounds) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
    return {kExitCannotRun, "", "cannot make a pipe: " + platform::SystemMessage(GetLastError())};
  }
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  FrameSecret secret = DrawSecret();
  std::vector<std::string> arguments = {std::string(kWorkerArgument) +
                                        std::to_string(reinterpret_cast<std::uintptr_t>(writeEnd)) + ":" +
                                        HexText(secret)};
  arguments.insert(arguments.end(), gArguments.begin(), gArguments.end());
  auto seconds = [](double count) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(count));
  };
  auto milliseconds = [](Clock::duration left) {
    auto count = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
    return count > 0 ? static_cast<DWORD>(std::min<long long>(count + 1, INFINITE - 1)) : DWORD{0};
  };
  WorkerBounds inForce = bounds;  // the start's bound until the first phase
  inForce.timeoutSeconds = std::max(bounds.timeoutSeconds, kWorkerStartSeconds);
  // The start's bound holds from before the worker is created.
  Clock::time_point deadline = Clock::now() + seconds(inForce.timeoutSeconds);
  // What the plug-in writes outside the capture goes nowhere, never among the
  // tool's own output.
  StandardHandles standard = {InheritableCopy(nullptr, GENERIC_READ), InheritableCopy(nullptr, GENERIC_WRITE),
                              InheritableCopy(nullptr, GENERIC_WRITE)};
  auto started = StartInJob(SelfExecutable(), arguments, standard, {writeEnd},
                            {.memoryBytes = bounds.memoryLimitBytes, .processes = kWorkerProcesses},
                            milliseconds(deadline - Clock::now()));
  using Kind = WorkerEnding::Kind;
  if (const auto* failure = std::get_if<std::string>(&started)) {
    CloseHandle(readEnd);
    if (*failure == kStartTimedOut) return Verdict(std::nullopt, {Kind::kTimedOut, 0, ""}, kPhaseStarting, inForce);
    return {kExitCannotRun, "", "cannot start a worker process: " + *failure};
  }
  StartedChild worker = std::get<StartedChild>(started);
  HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
  JOBOBJECT_ASSOCIATE_COMPLETION_PORT association{worker.job, port};
  SetInformationJobObject(worker.job, JobObjectAssociateCompletionPortInformation, &association, sizeof association);
  ReportReader reader(secret);
  std::thread reading([&] { reader.ReadAll(readEnd); });

  std::optional<WorkerEnding> ended;  // set here: a time-out or an interruption
  HANDLE interruption = InterruptionEvent();
  std::vector<HANDLE> events = {worker.process, reader.arrived};
  if (interruption) events.push_back(interruption);
  for (;;) {
    {
      std::lock_guard lock(reader.mutex);
      if (reader.report.phaseChanged) {
        reader.report.phaseChanged = false;
        deadline = Clock::now() + seconds(bounds.timeoutSeconds);
        inForce.timeoutSeconds = bounds.timeoutSeconds;
      }
      if (reader.report.result && deadline - Clock::now() > kGraceAfterResult) deadline = Clock::now() + kGraceAfterResult;
    }
    DWORD woken = WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE,
                                         milliseconds(deadline - Clock::now()));
    if (woken == WAIT_OBJECT_0) break;
    if (woken == WAIT_OBJECT_0 + 2 || Interruption() != 0) {
      ended = WorkerEnding{Kind::kInterrupted, Interruption(), SignalName(Interruption())};
      break;
    }
    if (woken == WAIT_TIMEOUT && Clock::now() >= deadline) {
      ended = WorkerEnding{Kind::kTimedOut, 0, ""};
      break;
    }
  }
  // The worker, if it still runs, and whatever the plug-in started and left
  // behind; the pipe closes with them.
  TerminateJobObject(worker.job, kExitCrashed);
  WaitForSingleObject(worker.process, INFINITE);
  reading.join();
  CloseHandle(readEnd);
  DWORD code = 0;
  GetExitCodeProcess(worker.process, &code);
  bool overMemory = JobWentOverMemory(port) || reader.report.outOfMemory;
  CloseHandle(port);
  CloseHandle(worker.process);
  CloseHandle(worker.job);
  platform::RemovePrivateFoldersOf(worker.id);  // the worker's copy, when the plug-in ended it
  WorkerEnding ending = ended ? *ended : EndingOf(code);
  if (!ended && overMemory && !reader.report.result) ending = {Kind::kOverMemoryLimit, 0, ""};
  return Verdict(reader.report.result, ending, reader.report.phase, inForce);
}

}  // namespace

void PrepareSupervision(std::vector<std::string>& arguments) {
  if (arguments.size() > 1 && arguments[1].starts_with(kWorkerArgument)) {
    std::string_view value = std::string_view(arguments[1]).substr(kWorkerArgument.size());
    std::size_t colon = value.find(':');
    gReport = reinterpret_cast<HANDLE>(std::strtoull(std::string(value.substr(0, colon)).c_str(), nullptr, 10));
    if (colon != std::string_view::npos) gSecret = SecretFromHex(value.substr(colon + 1));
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

RunResult RunSupervised(const std::function<RunResult()>& work, const WorkerBounds& bounds) {
  if (gReport) RunWorker(work);
  return Supervise(bounds);
}

}  // namespace hostsim::cli
