// The worker process is this program started again, with the argument
// --hostsim-worker first: it runs the same command line up to the
// RunSupervised call it was started for, does the work there and sends its
// phases and its result as frames (worker_frames.h) over an inherited pipe,
// which no process it starts inherits. Which handle that pipe is, the
// frames' secret and the results of this process's earlier RunSupervised
// calls (which the worker gives back in their place, so that its way to the
// call is the supervisor's) come on the worker's standard input, a pipe it
// reads to the end and closes before any plug-in code runs: none of them is
// on its command line or in its environment.
// The supervisor keeps it in a job object (kill on close, a process limit,
// the memory limit) that ends it, and everything it started, when a phase
// outlasts the bound, at an interruption or when the run ends.
#include "hostsim/cli/supervision/supervisor.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "hostsim/cli/supervision/child_process.h"
#include "hostsim/cli/supervision/crash_guard.h"
#include "hostsim/cli/command_line/exit_status.h"
#include "hostsim/cli/supervision/interruption.h"
#include "hostsim/cli/supervision/win32/abort_status.h"
#include "hostsim/cli/supervision/win32/process_start.h"
#include "hostsim/cli/supervision/win32/wake.h"
#include "hostsim/cli/supervision/supervision_policy.h"
#include "hostsim/cli/supervision/worker_bootstrap.h"
#include "hostsim/cli/supervision/worker_frames.h"
#include "hostsim/one_line.h"
#include "hostsim/platform/win32/private_folders.h"
#include "hostsim/platform/win32/system_text.h"

namespace hostsim::cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kWorkerArgument = "--hostsim-worker";

std::vector<std::string> gArguments;  // the command line without the program, to start the worker with
HANDLE gReport = nullptr;             // the worker's end of the pipe; null outside a worker
FrameSecret gSecret{};
std::mutex gPhaseMutex;
std::string gPhase(kPhaseStarting);
// The results of this process's RunSupervised calls so far, in the order
// they were made (one at a time); in a worker, those its supervisor had had
// before it, of which `gGivenBack` were given back.
std::vector<RunResult> gEarlierResults;
std::size_t gGivenBack = 0;
// So too the results of its first hostsim children (child_pool.cpp): a
// worker runs those after them again, and a process of many children (a
// sweep's, a matrix's) keeps no more than these.
constexpr std::size_t kMostChildrenGivenBack = 16;
std::vector<ChildResult> gEarlierChildren;
std::size_t gChildrenGivenBack = 0;
std::mutex gChildrenMutex;

void SendFrame(char kind, std::string_view payload) {
  if (!gReport) return;
  std::string frame = Frame(gSecret, kind, payload);
  for (std::size_t done = 0; done < frame.size();) {
    DWORD put = 0;
    if (!WriteFile(gReport, frame.data() + done, static_cast<DWORD>(frame.size() - done), &put, nullptr) || !put) break;
    done += put;
  }
  SecureZeroMemory(frame.data(), frame.size());  // no copy of the secret left behind in freed memory
}

// A frame of no payload, made on the stack: it is sent where nothing that a
// destructor ends may be used, or from a thread that may hold any lock (and
// no frame lies in memory where a search for the frames' shape would find
// the secret).
void SendEmptyFrame(char kind) {
  if (!gReport) return;
  char frame[kEmptyFrameSize] = {};
  std::memcpy(frame, gSecret.data(), gSecret.size());
  frame[gSecret.size()] = kind;  // then a length of 0
  std::memcpy(frame + kFrameHeader, gSecret.data(), gSecret.size());
  DWORD put = 0;
  WriteFile(gReport, frame, sizeof frame, &put, nullptr);
  SecureZeroMemory(frame, sizeof frame);
}

// The system runs a thread's fiber-local callbacks when the thread ends,
// and on the thread that ends the process by ExitProcess (exit() included),
// after the exit handlers; never when the process is terminated (the crash
// guard does that) or stops at an exception. Every thread of the worker
// holds the slot, so whichever thread exits is seen.
DWORD gExitSlot = FLS_OUT_OF_INDEXES;
char gMarked = 1;  // any value but null: the system calls back only for a slot that holds one
BOOLEAN(NTAPI* gShutdownInProgress)() = nullptr;

void WINAPI OnExiting(void*) {
  if (!gShutdownInProgress || !gShutdownInProgress()) return;  // a thread of the worker's that ended alone
  // An abort had begun on another thread, and this exit came first.
  if (AbortBegan()) TerminateProcess(GetCurrentProcess(), kAbortExitCode);
  SendEmptyFrame(kExitingFrame);
}

void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_ATTACH && gExitSlot != FLS_OUT_OF_INDEXES) FlsSetValue(gExitSlot, &gMarked);
}

void WatchForExit() {
  gShutdownInProgress = reinterpret_cast<BOOLEAN(NTAPI*)()>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlDllShutdownInProgress")));
  gExitSlot = FlsAlloc(OnExiting);
  if (gExitSlot != FLS_OUT_OF_INDEXES) FlsSetValue(gExitSlot, &gMarked);
}

// operator new found no memory: the job's limit, as the plug-in meets it.
void OnNoMemory() {
  SendFrame(kOutOfMemoryFrame, "");
  TerminateProcess(GetCurrentProcess(), kExitOverMemoryLimit);
}

[[noreturn]] void RunWorker(const std::function<RunResult()>& work) {
  InstallCrashGuard();
  WatchForExit();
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

// Reads the bootstrap from standard input and puts the null device in its
// place, so that the pipe it came on is closed before any plug-in code runs.
std::optional<WorkerBootstrap> TakeBootstrap() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  std::string bytes;
  char buffer[1 << 16];
  for (DWORD got = 0; ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0;) bytes.append(buffer, got);
  HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                               nullptr);
  int nothingFd =
      nothing == INVALID_HANDLE_VALUE ? -1 : _open_osfhandle(reinterpret_cast<std::intptr_t>(nothing), _O_RDONLY);
  if (nothingFd >= 0) {
    _dup2(nothingFd, 0);  // closes the C runtime's copy of the pipe
    _close(nothingFd);
    SetStdHandle(STD_INPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(0)));
  }
  DWORD flags = 0;
  if (GetHandleInformation(input, &flags)) CloseHandle(input);  // when the runtime held none
  std::optional<WorkerBootstrap> bootstrap = ParseBootstrap(bytes);
  SecureZeroMemory(bytes.data(), bytes.size());
  SecureZeroMemory(buffer, sizeof buffer);
  return bootstrap;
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

// How the system saw the worker end, from its exit code and whether it
// ended by an exit of its own (which may give any code, an exception's too).
WorkerEnding EndingOf(DWORD code, bool exited) {
  using Kind = WorkerEnding::Kind;
  if (exited) return {Kind::kExited, static_cast<int>(code), ""};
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
  // The bootstrap goes into its pipe once the worker exists, from a thread of
  // its own: the earlier results may be more than the pipe's buffer holds.
  HANDLE bootstrapRead = nullptr, bootstrapWrite = nullptr;
  if (!CreatePipe(&bootstrapRead, &bootstrapWrite, &inheritable, 0)) {
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
    return {kExitBadInput, "", "cannot make a pipe: " + platform::SystemMessage(GetLastError())};
  }
  SetHandleInformation(bootstrapWrite, HANDLE_FLAG_INHERIT, 0);
  FrameSecret secret = DrawSecret();
  std::vector<std::string> arguments = {std::string(kWorkerArgument)};
  arguments.insert(arguments.end(), gArguments.begin(), gArguments.end());
  auto seconds = [](double count) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(count));
  };
  auto milliseconds = [](Clock::duration left) {
    auto count = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
    return count > 0 ? static_cast<DWORD>(std::min<long long>(count + 1, INFINITE - 1)) : DWORD{0};
  };
  WorkerBounds inForce = bounds;  // the start's bound until the first phase
  inForce.timeoutSeconds = StartBoundSeconds(bounds, /*newProcess=*/true);
  // The start's bound holds from before the worker is created.
  Clock::time_point deadline = Clock::now() + seconds(inForce.timeoutSeconds);
  // What the plug-in writes outside the capture goes nowhere, never among the
  // tool's own output.
  StandardHandles standard = {bootstrapRead, InheritableCopy(nullptr, GENERIC_WRITE),
                              InheritableCopy(nullptr, GENERIC_WRITE)};
  auto started = StartInJob(SelfExecutable(), arguments, standard, {writeEnd},
                            {.memoryBytes = bounds.memoryLimitBytes, .processes = kMostWorkerProcesses},
                            milliseconds(deadline - Clock::now()));
  using Kind = WorkerEnding::Kind;
  if (const auto* failure = std::get_if<std::string>(&started)) {
    CloseHandle(bootstrapWrite);
    CloseHandle(readEnd);
    if (*failure == kStartTimedOut) return Verdict(std::nullopt, {Kind::kTimedOut, 0, ""}, kPhaseStarting, inForce);
    return {kExitCannotRun, "", "cannot start a worker process: " + *failure};
  }
  StartedChild worker = std::get<StartedChild>(started);
  // Ends once the worker has read it all, or has ended.
  WorkerBootstrap told{static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(writeEnd)), secret, gEarlierResults,
                       {}};
  {
    std::lock_guard lock(gChildrenMutex);
    told.earlierChildren = gEarlierChildren;
  }
  std::thread bootstrapping([bootstrapWrite, bytes = BootstrapBytes(told)]() mutable {
    for (std::size_t done = 0; done < bytes.size();) {
      DWORD put = 0;
      if (!WriteFile(bootstrapWrite, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &put, nullptr) ||
          !put) {
        break;
      }
      done += put;
    }
    CloseHandle(bootstrapWrite);
    SecureZeroMemory(bytes.data(), bytes.size());
  });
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
      if (reader.report.result) deadline = DeadlineAfterResult(deadline, Clock::now());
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
  bootstrapping.join();
  reading.join();
  CloseHandle(readEnd);
  DWORD code = 0;
  GetExitCodeProcess(worker.process, &code);
  bool overMemory = JobWentOverMemory(port) || reader.report.outOfMemory;
  CloseHandle(port);
  CloseHandle(worker.process);
  CloseHandle(worker.job);
  platform::RemovePrivateFoldersOf(worker.id);  // the worker's copy, when the plug-in ended it
  WorkerEnding ending = ended ? *ended : EndingOf(code, reader.report.exiting);
  if (!ended && overMemory && !reader.report.result) ending = {Kind::kOverMemoryLimit, 0, ""};
  return WorkerVerdict(reader.report, ending, inForce);
}

}  // namespace

// Each new thread of the program takes the exit slot (the callbacks' section
// of the program's TLS directory, which the runtime's start-up code provides).
extern "C" __attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK hostsimWatchThreadForExit = OnThreadEvent;

void PrepareSupervision(std::vector<std::string>& arguments) {
  if (arguments.size() > 1 && arguments[1] == kWorkerArgument) {
    if (std::optional<WorkerBootstrap> bootstrap = TakeBootstrap()) {
      gReport = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(bootstrap->reportHandle));
      gSecret = bootstrap->secret;
      SecureZeroMemory(&bootstrap->secret, sizeof bootstrap->secret);
      gEarlierResults = std::move(bootstrap->earlierResults);
      gEarlierChildren = std::move(bootstrap->earlierChildren);
      // The plug-in's own children get no copy of it.
      SetHandleInformation(gReport, HANDLE_FLAG_INHERIT, 0);
    } else {
      std::_Exit(kExitCrashed);  // started as a worker by something else than a supervisor
    }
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

void StreamOutput(std::string_view text) {
  std::lock_guard lock(gPhaseMutex);  // one frame at a time, whichever thread sends it
  SendFrame(kStreamFrame, text);
}

std::optional<ChildResult> GivenBackChild() {
  std::lock_guard lock(gChildrenMutex);
  if (!gReport || gChildrenGivenBack >= gEarlierChildren.size()) return std::nullopt;
  return gEarlierChildren[gChildrenGivenBack++];
}

void NoteChildResult(const ChildResult& child) {
  std::lock_guard lock(gChildrenMutex);
  if (!gReport && gEarlierChildren.size() < kMostChildrenGivenBack) gEarlierChildren.push_back(child);
}

RunResult RunSupervised(const std::function<RunResult()>& work, const WorkerBounds& bounds) {
  if (gReport) {
    if (gGivenBack < gEarlierResults.size()) return gEarlierResults[gGivenBack++];  // a call before this worker's
    RunWorker(work);
  }
  RunResult result = Supervise(bounds);
  gEarlierResults.push_back(result);
  return result;
}

}  // namespace hostsim::cli
