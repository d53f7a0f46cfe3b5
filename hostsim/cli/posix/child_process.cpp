// Child processes through fork and exec, their two output streams read
// together so that neither pipe fills up.
#include "hostsim/cli/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

namespace hostsim::cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTickMilliseconds = 100;          // how often an exit is looked for while the pipes stay open
constexpr auto kDrainAfterExit = std::chrono::seconds(1);

struct Streams {
  pollfd fds[2];
  std::string* sinks[2];

  bool Open() const { return fds[0].fd >= 0 || fds[1].fd >= 0; }

  // Waits up to `milliseconds` and reads what came.
  void ReadFor(int milliseconds) {
    if (poll(fds, 2, milliseconds) <= 0) return;
    char buffer[1 << 14];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        continue;
      }
      sinks[i]->append(buffer, static_cast<std::size_t>(got));
    }
  }

  void Close() {
    for (pollfd& stream : fds) {
      if (stream.fd >= 0) close(stream.fd);
      stream.fd = -1;
    }
  }
};

int MillisecondsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, kTickMilliseconds));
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

  pid_t parent = getpid();
  pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    dup2(output[1], STDOUT_FILENO);
    dup2(errors[1], STDERR_FILENO);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(output[1]);
  close(errors[1]);
  if (child < 0) {
    result.failure = std::string("cannot start a child process: ") + std::strerror(errno);
    close(output[0]);
    close(errors[0]);
    return result;
  }
  setpgid(child, child);
  fcntl(output[0], F_SETFL, O_NONBLOCK);
  fcntl(errors[0], F_SETFL, O_NONBLOCK);

  Streams streams = {{{output[0], POLLIN, 0}, {errors[0], POLLIN, 0}},
                     {&result.standardOutput, &result.standardError}};
  bool bounded = timeoutSeconds > 0;
  Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds));
  int status = 0;
  for (;;) {
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child || (done < 0 && errno != EINTR)) break;
    if (bounded && Clock::now() >= deadline) {
      kill(-child, SIGKILL);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      result.timedOut = true;
      break;
    }
    int wait = bounded ? MillisecondsUntil(deadline) : kTickMilliseconds;
    if (streams.Open()) {
      streams.ReadFor(wait);
    } else {
      poll(nullptr, 0, wait);
    }
  }
  // What it wrote before it ended, read for a bounded moment: something it
  // started may hold the pipes open for ever.
  Clock::time_point drainEnd = Clock::now() + kDrainAfterExit;
  while (streams.Open() && Clock::now() < drainEnd) streams.ReadFor(MillisecondsUntil(drainEnd));
  streams.Close();
  kill(-child, SIGKILL);

  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status) && !result.timedOut) result.signal = WTERMSIG(status);
  if (program.empty()) result.failure = "cannot find the running executable";
  return result;
}

}  // namespace hostsim::cli
