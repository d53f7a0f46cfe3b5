// The worker process through fork, below a keeper process of its own.
//
//   supervisor ── keeper (a child subreaper; runs no plug-in code)
//                   └── worker (the plug-in) ── whatever the plug-in starts
//
// The worker's phases and result come to the supervisor over a pipe as
// frames that open and close with a secret drawn after the fork-off point of
// no plug-in code, so bytes the plug-in (or a process it forked) writes into
// an inherited descriptor are never taken for a frame. The keeper tells the
// supervisor how the worker ended, then ends every process below it; it does
// the same when the supervisor closes its control pipe (a time-out, an
// interruption) or ends in any way, a SIGKILL included.
#include "hostsim/cli/supervision/supervisor.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "hostsim/cli/supervision/posix/process_handle.h"
#include "hostsim/cli/supervision/crash_guard.h"
#include "hostsim/cli/command_line/exit_status.h"
#include "hostsim/cli/supervision/interruption.h"
#include "hostsim/cli/supervision/posix/descriptors.h"
#include "hostsim/cli/supervision/posix/wake.h"
#include "hostsim/cli/supervision/supervision_policy.h"
#include "hostsim/cli/supervision/worker_frames.h"
#include "hostsim/log_capture.h"

namespace hostsim::cli {
namespace {

using Clock = std::chrono::steady_clock;

using Secret = FrameSecret;

// The worker's side; unset outside a worker.
int gReportPipe = -1;
Secret gSecret{};
std::string gPhase(kPhaseStarting);
std::uint64_t gDataLimit = 0;                // RLIMIT_DATA as set, 0 for none
char gOutOfMemoryFrame[kEmptyFrameSize];  // made in advance: sent from a signal handler

void WriteAll(int fd, const char* bytes, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    ssize_t put = write(fd, bytes + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

void SendFrame(char kind, std::string_view payload) {
  if (gReportPipe < 0) return;
  std::string frame = Frame(gSecret, kind, payload);
  WriteAll(gReportPipe, frame.data(), frame.size());
  explicit_bzero(frame.data(), frame.size());  // no copy of the secret left behind in freed memory
}

// The standard streams of a keeper or worker: /dev/null, so that none of
// the tool's own streams is held or written by what runs below it. A
// sanitizer that reports to standard error keeps the real one (and so, in
// such a build, does a plug-in that writes to it).
void StandardStreamsToNothing() {
  int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nothing < 0) return;
  dup2(nothing, STDIN_FILENO);
  dup2(nothing, STDOUT_FILENO);
  if (!SanitizerReportsGoToStandardError()) dup2(nothing, STDERR_FILENO);
  close(nothing);
}

// --- The worker ---

// The worker's data as the kernel counts it against RLIMIT_DATA, from
// /proc/self/status; 0 when unknown. Async-signal-safe.
std::uint64_t DataBytes() {
  int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[4096];
  ssize_t size = read(fd, text, sizeof text - 1);
  close(fd);
  if (size <= 0) return 0;
  text[size] = '\0';
  const char* at = strstr(text, "VmData:");
  if (!at) return 0;
  std::uint64_t kib = 0;
  for (at += 7; *at == ' ' || *at == '\t'; ++at) {
  }
  for (; *at >= '0' && *at <= '9'; ++at) kib = kib * 10 + static_cast<std::uint64_t>(*at - '0');
  return kib * 1024;
}

// A crash close to the limit is taken for memory that ran out: a plug-in
// rarely checks what malloc gives back.
void NoteOutOfMemoryAtCrash() {
  if (gDataLimit == 0 || gReportPipe < 0) return;
  if (DataBytes() + gDataLimit / 16 < gDataLimit) return;
  WriteAll(gReportPipe, gOutOfMemoryFrame, sizeof gOutOfMemoryFrame);
}

// operator new found no memory (the plug-in's included: it is the same one).
void OnNoMemory() {
  WriteAll(gReportPipe, gOutOfMemoryFrame, sizeof gOutOfMemoryFrame);
  _exit(kExitOverMemoryLimit);
}

// The data limit: what the worker has at start (a sanitizer's shadow
// included) and `limit` more.
void LimitData(std::uint64_t limit) {
  if (limit == 0) return;
  gDataLimit = DataBytes() + limit;
  rlimit data = {gDataLimit, gDataLimit};
  if (setrlimit(RLIMIT_DATA, &data) != 0) gDataLimit = 0;
  std::string frame = Frame(gSecret, kOutOfMemoryFrame, "");
  std::memcpy(gOutOfMemoryFrame, frame.data(), sizeof gOutOfMemoryFrame);
  std::set_new_handler(OnNoMemory);
}

[[noreturn]] void RunWorker(const std::function<RunResult()>& work, int reportPipe, const WorkerBounds& bounds) {
  gReportPipe = reportPipe;
  signal(SIGPIPE, SIG_DFL);
  rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);  // a crashing plug-in leaves no core file behind
  StandardStreamsToNothing();  // what the plug-in writes outside the capture goes nowhere
  InstallCrashGuard(NoteOutOfMemoryAtCrash);
  LimitData(bounds.memoryLimitBytes);
  RunResult result = RunWork(work, OnNoMemory);
  SetPhase(kPhaseEnding);
  SendFrame(kResultFrame, EncodeResult(result));
  std::exit(result.status);  // through exit, so that leak checkers still run
}

// --- The keeper ---

// Every child of this process now, zombies included.
std::vector<pid_t> Children() {
  std::vector<pid_t> children;
  std::string path = "/proc/self/task/" + std::to_string(getpid()) + "/children";
  if (FILE* list = std::fopen(path.c_str(), "re")) {
    for (long pid = 0; std::fscanf(list, "%ld", &pid) == 1;) children.push_back(static_cast<pid_t>(pid));
    std::fclose(list);
    return children;
  }
  // Without that file: each process whose parent this is.
  DIR* processes = opendir("/proc");
  if (!processes) return children;
  while (dirent* entry = readdir(processes)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (*end != '\0' || pid <= 0) continue;
    std::string stat = "/proc/" + std::string(entry->d_name) + "/stat";
    FILE* file = std::fopen(stat.c_str(), "re");
    if (!file) continue;
    char text[512] = {};
    std::size_t size = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    const char* afterName = std::strrchr(text, ')');  // the name may hold anything
    long parent = 0;
    if (size > 0 && afterName && std::sscanf(afterName + 1, " %*c %ld", &parent) == 1 && parent == getpid()) {
      children.push_back(static_cast<pid_t>(pid));
    }
  }
  closedir(processes);
  return children;
}

// Ends every process below this one. As a subreaper this process inherits
// the children of each one it ends, so it goes on until none is left.
void EndDescendants() {
  for (;;) {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    std::vector<pid_t> children = Children();
    if (children.empty()) return;
    for (pid_t child : children) kill(child, SIGKILL);
    if (waitpid(-1, nullptr, 0) < 0 && errno == ECHILD) return;
  }
}


[[noreturn]] void RunKeeper(const std::function<RunResult()>& work, const WorkerBounds& bounds, int reportPipe,
                            int controlPipe, int endingPipe) {
  ForgetInterruptionsInChild();
  CloseOtherDescriptors({reportPipe, controlPipe, endingPipe});
  StandardStreamsToNothing();  // a reader of the tool's output sees its end when the tool ends
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  setpgid(0, 0);  // a terminal's Ctrl+C reaches the supervisor, which decides
  pid_t keeper = getpid();
  pid_t worker = fork();
  if (worker == 0) {
    close(controlPipe);
    close(endingPipe);
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // ends with the keeper
    if (getppid() != keeper) _exit(kExitCrashed);
    RunWorker(work, reportPipe, bounds);
  }
  close(reportPipe);
  int status = 0;
  if (worker > 0) {
    // A kernel without pidfds (before Linux 5.3) is asked about the worker on a tick.
    int exited = OpenProcessHandle(worker);
    bool reaped = false;
    for (;;) {
      pollfd watched[] = {{exited, POLLIN, 0}, {controlPipe, POLLIN, 0}};
      int ready = poll(watched, 2, exited >= 0 ? -1 : 50);
      if (ready < 0 && errno == EINTR) continue;
      if (watched[1].revents != 0) break;  // the supervisor ended or gave up on the worker
      if (watched[0].revents != 0) break;
      if (exited < 0 && waitpid(worker, &status, WNOHANG) == worker) {
        reaped = true;
        break;
      }
    }
    if (!reaped) {
      kill(worker, SIGKILL);  // nothing when it has ended already
      while (waitpid(worker, &status, 0) < 0 && errno == EINTR) {
      }
    }
    if (exited >= 0) close(exited);
  } else {
    status = -errno;  // no wait status is negative: the worker could not be started
  }
  WriteAll(endingPipe, reinterpret_cast<const char*>(&status), sizeof status);
  EndDescendants();
  _exit(0);
}

// --- The supervisor ---

// Reads what is there without waiting; false once the pipe is at its end.
bool Drain(int fd, const Secret& secret, WorkerReport& report) {
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      report.Take(secret, buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// How the system saw the worker end.
WorkerEnding EndingOf(int waitStatus) {
  using Kind = WorkerEnding::Kind;
  if (WIFSIGNALED(waitStatus)) {
    int number = WTERMSIG(waitStatus);
    if (number == SIGABRT) return {Kind::kAborted, number, ""};
    return {Kind::kStopped, number, SignalName(number)};
  }
  return {Kind::kExited, WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : kExitCrashed, ""};
}

void CloseAll(std::initializer_list<int> fds) {
  for (int fd : fds) {
    if (fd >= 0) close(fd);
  }
}

}  // namespace

void PrepareSupervision(std::vector<std::string>& /*arguments: the worker is a fork*/) {}

std::optional<ChildResult> GivenBackChild() { return std::nullopt; }  // a fork takes no way to its work

void NoteChildResult(const ChildResult& /*child*/) {}

// One frame at a time: a plug-in thread's host call may stream while the
// worker names a phase.
std::mutex gFrameMutex;

void SetPhase(std::string_view phase) {
  std::lock_guard lock(gFrameMutex);
  gPhase = std::string(phase);
  SendFrame(kPhaseFrame, gPhase);
}

std::string CurrentPhase() { return gPhase; }

void StreamOutput(std::string_view text) {
  std::lock_guard lock(gFrameMutex);
  SendFrame(kStreamFrame, text);
}

RunResult RunSupervised(const std::function<RunResult()>& work, const WorkerBounds& bounds) {
  Secret secret;
  if (getrandom(secret.data(), secret.size(), 0) != static_cast<ssize_t>(secret.size())) {
    return {kExitCannotRun, "", std::string("cannot draw a secret for the worker: ") + std::strerror(errno)};
  }
  int report[2], control[2], ending[2];
  if (pipe2(report, O_CLOEXEC) != 0) return {kExitCannotRun, "", std::string("cannot make a pipe: ") + std::strerror(errno)};
  if (pipe2(control, O_CLOEXEC) != 0) {
    CloseAll({report[0], report[1]});
    return {kExitCannotRun, "", std::string("cannot make a pipe: ") + std::strerror(errno)};
  }
  if (pipe2(ending, O_CLOEXEC) != 0) {
    CloseAll({report[0], report[1], control[0], control[1]});
    return {kExitCannotRun, "", std::string("cannot make a pipe: ") + std::strerror(errno)};
  }
  std::fflush(nullptr);  // nothing buffered is written twice
  pid_t keeper = fork();
  if (keeper == 0) {
    CloseAll({report[0], control[1], ending[0]});
    gSecret = secret;
    RunKeeper(work, bounds, report[1], control[0], ending[1]);
  }
  CloseAll({report[1], control[0], ending[1]});
  if (keeper < 0) {
    CloseAll({report[0], control[1], ending[0]});
    return {kExitCannotRun, "", std::string("cannot start a worker process: ") + std::strerror(errno)};
  }
  fcntl(report[0], F_SETFL, O_NONBLOCK);

  auto bound = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bounds.timeoutSeconds));
  WorkerReport worker;
  // A fork starts at once: its start has the bound of a phase.
  Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(StartBoundSeconds(bounds, /*newProcess=*/false)));
  bool reportOpen = true;
  std::optional<WorkerEnding> ended;  // set by the supervisor: a time-out or an interruption
  int waitStatus = 0;
  bool statusKnown = false;
  for (;;) {
    if (reportOpen) reportOpen = Drain(report[0], secret, worker);
    if (worker.phaseChanged) {
      worker.phaseChanged = false;
      deadline = Clock::now() + bound;
    }
    if (worker.result) deadline = DeadlineAfterResult(deadline, Clock::now());
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      ended = WorkerEnding{WorkerEnding::Kind::kTimedOut, 0, ""};
      break;
    }
    pollfd watched[] = {{reportOpen ? report[0] : -1, POLLIN, 0}, {ending[0], POLLIN, 0},
                        {InterruptionWakeFd(), POLLIN, 0}};
    int ready = poll(watched, 3, static_cast<int>(std::min<long long>(left + 1, 1 << 30)));
    if (ready < 0 && errno != EINTR) break;
    if (watched[2].revents != 0 || Interruption() != 0) {
      ended = WorkerEnding{WorkerEnding::Kind::kInterrupted, Interruption(), SignalName(Interruption())};
      break;
    }
    if (watched[1].revents != 0) {
      statusKnown = read(ending[0], &waitStatus, sizeof waitStatus) == static_cast<ssize_t>(sizeof waitStatus);
      break;
    }
  }
  close(control[1]);  // the keeper ends the worker, if it still runs, and everything below it
  if (!statusKnown) {
    ssize_t got = 0;
    while ((got = read(ending[0], &waitStatus, sizeof waitStatus)) < 0 && errno == EINTR) {
    }
    statusKnown = got == static_cast<ssize_t>(sizeof waitStatus);
  }
  // The keeper ends by itself once nothing is left below it; the tool ends
  // right after this, so it is reaped if it has ended and otherwise left to
  // finish on its own. It holds none of the tool's output streams.
  waitpid(keeper, nullptr, WNOHANG);
  if (reportOpen) Drain(report[0], secret, worker);  // what the worker wrote before it ended
  CloseAll({report[0], ending[0]});

  if (!ended && statusKnown && waitStatus < 0) {
    return {kExitCannotRun, "", std::string("cannot start a worker process: ") + std::strerror(-waitStatus)};
  }
  WorkerEnding how = ended ? *ended
                     : statusKnown ? EndingOf(waitStatus)
                                   : WorkerEnding{WorkerEnding::Kind::kStopped, 0, "the end of its keeper process"};
  if (worker.outOfMemory && !ended) how = {WorkerEnding::Kind::kOverMemoryLimit, 0, ""};
  return WorkerVerdict(worker, how, bounds);
}

}  // namespace hostsim::cli
