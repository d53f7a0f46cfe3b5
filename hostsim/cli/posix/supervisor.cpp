// The worker process through fork: its phases and its result come back over a
// pipe as frames (a kind byte, a 32-bit length, the bytes), and a watchdog
// ends its process group when a phase outlasts the bound.
#include "hostsim/cli/supervisor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "hostsim/cli/crash_guard.h"
#include "hostsim/cli/one_line.h"
#include "hostsim/cli/options.h"

namespace hostsim::cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kPhaseFrame = 'P';
constexpr char kResultFrame = 'R';
constexpr std::size_t kFrameHeader = 5;
constexpr int kTickMilliseconds = 100;           // how often a worker that keeps the pipe open is checked on
constexpr auto kGraceAfterResult = std::chrono::seconds(10);  // for the worker to exit once it has answered

int gReportPipe = -1;  // the worker's end; -1 outside a worker
std::string gPhase = "starting";

void WriteAll(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

void AppendNumber(std::string& bytes, std::uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t ReadNumber(std::string_view bytes, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return value;
}

void SendFrame(char kind, const std::string& payload) {
  if (gReportPipe < 0) return;
  std::string frame(1, kind);
  AppendNumber(frame, payload.size(), 4);
  WriteAll(gReportPipe, frame + payload);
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

[[noreturn]] void RunWorker(const std::function<RunResult()>& work, int reportPipe, pid_t supervisor) {
  // Ends with the supervisor, even when that is killed.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != supervisor) _exit(kExitCrashed);
  gReportPipe = reportPipe;
  signal(SIGPIPE, SIG_DFL);
  rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);  // a crashing plug-in leaves no core file behind
  InstallCrashGuard();
  RunResult result;
  try {
    result = work();
  } catch (const std::exception& failure) {
    result = {kExitCrashed, "", std::string("internal error: ") + failure.what()};
  }
  SetPhase("ending");
  SendFrame(kResultFrame, EncodeResult(result));
  std::exit(result.status);  // through exit, so that leak checkers still run
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

// What the worker sent, read as frames.
struct WorkerReport {
  std::string pending;
  std::string phase = "starting";
  std::optional<RunResult> result;
  bool phaseChanged = false;

  void Take(const char* bytes, std::size_t size) {
    pending.append(bytes, size);
    while (pending.size() >= kFrameHeader) {
      std::uint64_t length = ReadNumber(std::string_view(pending).substr(1), 4);
      if (pending.size() < kFrameHeader + length) return;
      std::string_view payload = std::string_view(pending).substr(kFrameHeader, length);
      if (pending[0] == kPhaseFrame) {
        phase = std::string(payload);
        phaseChanged = true;
      } else if (pending[0] == kResultFrame) {
        result = DecodeResult(payload);
      }
      pending.erase(0, kFrameHeader + length);
    }
  }
};

// Reads what is there without waiting; false once the pipe is at its end.
bool Drain(int fd, WorkerReport& report) {
  char buffer[1 << 14];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      report.Take(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

RunResult Verdict(const WorkerReport& report, int waitStatus, bool timedOut, double timeoutSeconds) {
  std::string phase = OneLine(report.phase);
  if (timedOut) {
    return {kExitTimedOut, "", "timed out after " + Seconds(timeoutSeconds) + " seconds while " + phase};
  }
  if (WIFSIGNALED(waitStatus)) {
    int number = WTERMSIG(waitStatus);
    if (number == SIGABRT) return {kExitCrashed, "", "the plug-in aborted the process while " + phase};
    const char* name = sigabbrev_np(number);
    return {kExitCrashed, "",
            "the process stopped with " + (name ? "SIG" + std::string(name) : "signal " + std::to_string(number)) +
                " while " + phase};
  }
  int status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : kExitCrashed;
  if (!report.result) {
    return {kExitCrashed, "",
            "the plug-in ended the process with exit status " + std::to_string(status) + " while " + phase};
  }
  RunResult result = *report.result;
  result.status = status;  // a leak checker in the worker may have changed it
  return result;
}

}  // namespace

void PrepareSupervision(std::vector<std::string>& /*arguments: the worker is a fork*/) {}

void SetPhase(std::string_view phase) {
  gPhase = std::string(phase);
  SendFrame(kPhaseFrame, gPhase);
}

std::string CurrentPhase() { return gPhase; }

RunResult RunSupervised(const std::function<RunResult()>& work, double timeoutSeconds) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return {kExitBadInput, "", std::string("cannot make a pipe: ") + std::strerror(errno)};
  std::fflush(nullptr);  // nothing buffered is written twice
  pid_t supervisor = getpid();
  pid_t worker = fork();
  if (worker == 0) {
    close(ends[0]);
    setpgid(0, 0);
    RunWorker(work, ends[1], supervisor);
  }
  close(ends[1]);
  if (worker < 0) {
    close(ends[0]);
    return {kExitBadInput, "", std::string("cannot start a worker process: ") + std::strerror(errno)};
  }
  setpgid(worker, worker);  // also here, so that the group exists before any kill
  fcntl(ends[0], F_SETFL, O_NONBLOCK);

  auto bound = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds));
  WorkerReport report;
  Clock::time_point deadline = Clock::now() + bound;
  bool pipeOpen = true;
  bool timedOut = false;
  int waitStatus = 0;
  for (;;) {
    if (pipeOpen) pipeOpen = Drain(ends[0], report);
    if (report.phaseChanged) {
      report.phaseChanged = false;
      deadline = Clock::now() + bound;
    }
    if (report.result && deadline - Clock::now() > kGraceAfterResult) deadline = Clock::now() + kGraceAfterResult;
    pid_t done = waitpid(worker, &waitStatus, WNOHANG);
    if (done == worker) {
      if (pipeOpen) Drain(ends[0], report);  // what it wrote before it ended
      break;
    }
    Clock::time_point now = Clock::now();
    if (now >= deadline) {
      kill(-worker, SIGKILL);
      while (waitpid(worker, &waitStatus, 0) < 0 && errno == EINTR) {
      }
      timedOut = true;
      break;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
    pollfd stream = {ends[0], POLLIN, 0};
    // A worker that exits while something it started holds the pipe open
    // shows only through waitpid, hence the tick.
    int wait = static_cast<int>(std::min<long long>(left, kTickMilliseconds));
    if (pipeOpen) {
      poll(&stream, 1, wait);
    } else {
      poll(nullptr, 0, wait);
    }
  }
  kill(-worker, SIGKILL);  // whatever the plug-in started and left behind
  close(ends[0]);
  return Verdict(report, waitStatus, timedOut, timeoutSeconds);
}

}  // namespace hostsim::cli
