// Child processes through fork and exec, waited for through a pidfd beside
// their two output streams and the interruption pipe, so that neither pipe
// fills up and nothing waits on a tick.
#include "hostsim/cli/supervision/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "hostsim/cli/supervision/posix/passing_errors.h"
#include "hostsim/cli/supervision/posix/process_handle.h"
#include "hostsim/cli/supervision/processor_quota.h"
#include "hostsim/cli/supervision/supervision_policy.h"
#include "hostsim/cli/supervision/interruption.h"
#include "hostsim/cli/supervision/posix/wake.h"

namespace hostsim::cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kDrainAfterExit = std::chrono::seconds(1);
constexpr auto kGraceWhenInterrupted = std::chrono::seconds(5);  // for a child to clean up before SIGKILL

struct Streams {
  int fds[2];
  std::string* sinks[2];

  bool Open() const { return fds[0] >= 0 || fds[1] >= 0; }

  // Reads what `watched` found ready; closes a stream at its end.
  void Read(const pollfd* watched) {
    char buffer[1 << 16];
    for (int i = 0; i < 2; ++i) {
      if (fds[i] < 0 || watched[i].revents == 0) continue;
      ssize_t got = read(fds[i], buffer, sizeof buffer);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) {
        close(fds[i]);
        fds[i] = -1;
        continue;
      }
      sinks[i]->append(buffer, static_cast<std::size_t>(got));
    }
  }

  void Close() {
    for (int& fd : fds) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
  }
};

int MillisecondsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left + 1, 1 << 30));
}

// Waits for the child's end on its pidfd, at most until `deadline`; true once it has ended.
bool AwaitEnd(int ended, Clock::time_point deadline) {
  pollfd watched = {ended, POLLIN, 0};
  for (;;) {
    int ready = poll(&watched, 1, MillisecondsUntil(deadline));
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return false;
  }
}

}  // namespace

std::string DescribeSignal(int signal) {
  return "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

std::string SelfExecutable() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.string();
}

namespace {

std::string FileText(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The processors the CPU quota of this process's cgroup and of every cgroup
// above it allows (the least of them), or nullopt where none is set.
std::optional<std::size_t> QuotaProcessors() {
  std::optional<std::size_t> least;
  auto take = [&](std::optional<std::size_t> processors) {
    if (processors && (!least || *processors < *least)) least = processors;
  };
  std::istringstream groups(FileText("/proc/self/cgroup"));
  for (std::string line; std::getline(groups, line);) {
    // "0::/path" (cgroup v2) or "N:cpu,cpuacct:/path" (v1's processor controller).
    std::size_t first = line.find(':');
    std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    std::string controllers = line.substr(first + 1, second - first - 1);
    std::filesystem::path group = line.substr(second + 1);
    bool v2 = line.starts_with("0::");
    bool v1 = ("," + controllers + ",").find(",cpu,") != std::string::npos;
    if (!v2 && !v1) continue;
    std::filesystem::path root = v2 ? "/sys/fs/cgroup" : "/sys/fs/cgroup/cpu";
    for (std::filesystem::path at = group;; at = at.parent_path()) {
      std::filesystem::path folder = root / at.relative_path();
      if (v2) {
        take(ProcessorsOfCpuMax(FileText(folder / "cpu.max")));
      } else {
        take(ProcessorsOfQuota(FileText(folder / "cpu.cfs_quota_us"), FileText(folder / "cpu.cfs_period_us")));
      }
      if (at == at.parent_path() || at.empty()) break;
    }
  }
  return least;
}

}  // namespace

std::size_t ProcessorCount() {
  std::size_t count = std::max(1u, std::thread::hardware_concurrency());
  cpu_set_t usable;
  if (sched_getaffinity(0, sizeof usable, &usable) == 0 && CPU_COUNT(&usable) > 0) {
    count = static_cast<std::size_t>(CPU_COUNT(&usable));
  }
  std::optional<std::size_t> quota = QuotaProcessors();
  return std::max<std::size_t>(1, quota ? std::min(count, *quota) : count);
}

ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments, double timeoutSeconds) {
  ChildResult result;
  int output[2];
  int errors[2];
  if (pipe2(output, O_CLOEXEC) != 0) {
    result.failure = std::string("cannot make a pipe: ") + std::strerror(errno);
    return result;
  }
  if (pipe2(errors, O_CLOEXEC) != 0) {
    result.failure = std::string("cannot make a pipe: ") + std::strerror(errno);
    close(output[0]);
    close(output[1]);
    return result;
  }

  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // The errno of a failed exec, written by the child; closed unread by a
  // successful one.
  int execFailure[2] = {-1, -1};
  if (pipe2(execFailure, O_CLOEXEC) != 0) execFailure[0] = execFailure[1] = -1;
  pid_t parent = getpid();
  auto [child, forkError] = StartTryingAgain(
      [] {
        pid_t made = fork();
        return std::pair<pid_t, int>{made, made < 0 ? errno : 0};
      },
      [](const std::pair<pid_t, int>& made) { return made.first < 0 && IsPassingStartError(made.second); });
  if (child == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    dup2(output[1], STDOUT_FILENO);
    dup2(errors[1], STDERR_FILENO);
    execv(program.c_str(), argv.data());
    int failure = errno;
    if (execFailure[1] >= 0) {
      ssize_t ignored = write(execFailure[1], &failure, sizeof failure);
      (void)ignored;
    }
    _exit(127);
  }
  close(output[1]);
  close(errors[1]);
  if (execFailure[1] >= 0) close(execFailure[1]);
  if (child < 0) {
    result.failure = std::string("cannot start a child process: ") + std::strerror(forkError);
    close(output[0]);
    close(errors[0]);
    if (execFailure[0] >= 0) close(execFailure[0]);
    return result;
  }
  if (execFailure[0] >= 0) {
    int failure = 0;
    ssize_t got = 0;
    while ((got = read(execFailure[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    close(execFailure[0]);
    if (got == static_cast<ssize_t>(sizeof failure)) {
      result.failure = "cannot run " + program + ": " + std::strerror(failure);
    }
  }
  setpgid(child, child);
  fcntl(output[0], F_SETFL, O_NONBLOCK);
  fcntl(errors[0], F_SETFL, O_NONBLOCK);
  int ended = OpenProcessHandle(child);

  Streams streams = {{output[0], errors[0]}, {&result.standardOutput, &result.standardError}};
  bool bounded = timeoutSeconds > 0;
  Clock::time_point deadline =
      bounded ? Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds))
              : Clock::time_point::max();
  int status = 0;
  bool reaped = false;
  for (;;) {
    pollfd watched[] = {{streams.fds[0], POLLIN, 0}, {streams.fds[1], POLLIN, 0}, {ended, POLLIN, 0},
                        {InterruptionWakeFd(), POLLIN, 0}};
    // Without a pidfd (Linux before 5.3) the child's end is looked for on a tick.
    int wait = ended >= 0 ? (bounded ? MillisecondsUntil(deadline) : -1) : 50;
    if (bounded && ended < 0) wait = std::min(wait, MillisecondsUntil(deadline));
    int ready = poll(watched, 4, wait);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) streams.Read(watched);
    if (watched[3].revents != 0) {
      result.interruption = Interruption();
      kill(child, SIGTERM);  // a hostsim child ends its own workers and removes its folders
      if (ended < 0 || !AwaitEnd(ended, Clock::now() + kGraceWhenInterrupted)) kill(-child, SIGKILL);
      break;
    }
    if (watched[2].revents != 0) break;
    if (ended < 0 && waitpid(child, &status, WNOHANG) == child) {
      reaped = true;
      break;
    }
    if (bounded && Clock::now() >= deadline) {
      kill(-child, SIGKILL);
      result.timedOut = true;
      break;
    }
  }
  if (!reaped) {
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (ended >= 0) close(ended);
  // What it wrote before it ended, read for a bounded moment: something it
  // started may hold the pipes open for ever.
  Clock::time_point drainEnd = Clock::now() + kDrainAfterExit;
  while (streams.Open()) {
    pollfd watched[] = {{streams.fds[0], POLLIN, 0}, {streams.fds[1], POLLIN, 0}};
    if (poll(watched, 2, MillisecondsUntil(drainEnd)) <= 0) break;
    streams.Read(watched);
  }
  streams.Close();
  kill(-child, SIGKILL);

  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status) && !result.timedOut) result.signal = WTERMSIG(status);
  if (program.empty()) result.failure = "cannot find the running executable";
  return result;
}

}  // namespace hostsim::cli
