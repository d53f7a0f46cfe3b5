// The fork server.
//
//   hostsim ── server (one thread; runs no plug-in code)
//                └── child (hostsim's main, as if started with its arguments)
//                      └── keeper ── worker (the plug-in), as any hostsim's
//
// A request is one message on a socket of datagrams in order (SOCK_SEQPACKET):
// the child's arguments, and three descriptors: the write ends of the child's
// standard output and error, and the server's end of a reply socket of that
// child alone. On the reply socket the server sends the child's process id
// once it runs (or -1 and the errno of a failed fork) and its wait status
// once it has ended and been reaped. The server ends, and its children with
// it, when the socket of requests closes: when hostsim ends in any way.
#include "hostsim/cli/supervision/fork_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "hostsim/cli/supervision/interruption.h"
#include "hostsim/cli/supervision/posix/descriptors.h"
#include "hostsim/cli/supervision/posix/passing_errors.h"
#include "hostsim/cli/supervision/posix/wake.h"
#include "hostsim/cli/supervision/supervisor.h"
#include "hostsim/cli/supervision/verdict.h"
#include "hostsim/log_capture.h"

namespace hostsim::cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kDrainAfterExit = std::chrono::seconds(1);
constexpr auto kGraceWhenInterrupted = std::chrono::seconds(5);
constexpr std::size_t kLargestRequest = 1 << 20;  // a longer command line starts afresh
constexpr int kRequestDescriptors = 3;

struct Started {
  pid_t pid;
  int error;
};

std::mutex gServerMutex;
ChildMain gMain = nullptr;
int gRequests = -1;  // hostsim's end of the socket of requests, or -1
bool gTried = false;

void CloseAll(std::initializer_list<int> fds) {
  for (int fd : fds) {
    if (fd >= 0) close(fd);
  }
}


void ToNothing(int fd, int flags) {
  int nothing = open("/dev/null", flags | O_CLOEXEC);
  if (nothing < 0) return;
  dup2(nothing, fd);
  close(nothing);
}

// --- The child ---

[[noreturn]] void RunChildMain(std::vector<std::string> words, int output, int errors, pid_t server) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGCHLD, SIG_DFL);
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != server) _exit(127);
  dup2(output, STDOUT_FILENO);
  dup2(errors, STDERR_FILENO);
  CloseOtherDescriptors({});
  SetPhase(kPhaseStarting);  // as a fresh hostsim's, not the one the server was copied from
  gTried = false;            // its own children come from a server of its own
  gRequests = -1;
  int status = gMain(std::move(words));
  std::fflush(nullptr);
  std::exit(status);
}

// --- The server ---

void Reply(int fd, const void* bytes, std::size_t size) {
  while (send(fd, bytes, size, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

// Takes one request; false once the socket of requests has closed.
bool TakeRequest(int requests, std::vector<char>& buffer, std::map<pid_t, int>& replies, int reaping) {
  iovec part = {buffer.data(), buffer.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kRequestDescriptors)];
  msghdr message = {};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got = recvmsg(requests, &message, MSG_CMSG_CLOEXEC);
  if (got < 0) return errno == EINTR || errno == EAGAIN;
  if (got == 0) return false;
  int fds[kRequestDescriptors] = {-1, -1, -1};
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  if (header && header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS &&
      header->cmsg_len == CMSG_LEN(sizeof fds)) {
    std::memcpy(fds, CMSG_DATA(header), sizeof fds);
  }
  if (fds[2] < 0 || (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) {
    CloseAll({fds[0], fds[1], fds[2]});
    return true;  // not one of hostsim's: nothing to answer
  }
  std::vector<std::string> words;
  for (const char *at = buffer.data(), *end = buffer.data() + got; at < end;) {
    const char* stop = static_cast<const char*>(std::memchr(at, '\0', static_cast<std::size_t>(end - at)));
    if (!stop) stop = end;
    words.emplace_back(at, stop);
    at = stop + 1;
  }
  pid_t server = getpid();
  pid_t child = fork();
  if (child == 0) {
    close(requests);
    close(reaping);
    for (const auto& [pid, fd] : replies) close(fd);
    close(fds[2]);
    RunChildMain(std::move(words), fds[0], fds[1], server);
  }
  CloseAll({fds[0], fds[1]});
  Started started = {child, child < 0 ? errno : 0};
  if (child > 0) setpgid(child, child);  // before its id is known: a kill of its group reaches it
  Reply(fds[2], &started, sizeof started);
  if (child > 0) {
    replies[child] = fds[2];
  } else {
    close(fds[2]);
  }
  return true;
}

void ReapChildren(int reaping, std::map<pid_t, int>& replies) {
  signalfd_siginfo ignored;
  while (read(reaping, &ignored, sizeof ignored) > 0) {
  }
  int status = 0;
  for (pid_t ended; (ended = waitpid(-1, &status, WNOHANG)) > 0;) {
    auto found = replies.find(ended);
    if (found == replies.end()) continue;
    Reply(found->second, &status, sizeof status);
    close(found->second);
    replies.erase(found);
  }
}

[[noreturn]] void Serve(int requests) {
  ForgetInterruptionsInChild();
  setpgid(0, 0);  // a terminal's Ctrl+C reaches hostsim, which decides
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  ToNothing(STDIN_FILENO, O_RDONLY);
  ToNothing(STDOUT_FILENO, O_WRONLY);  // a reader of hostsim's output sees its end when hostsim ends
  if (!SanitizerReportsGoToStandardError()) ToNothing(STDERR_FILENO, O_WRONLY);
  CloseOtherDescriptors({requests});
  sigset_t children;
  sigemptyset(&children);
  sigaddset(&children, SIGCHLD);
  sigprocmask(SIG_BLOCK, &children, nullptr);
  int reaping = signalfd(-1, &children, SFD_CLOEXEC | SFD_NONBLOCK);
  std::vector<char> buffer(kLargestRequest);
  std::map<pid_t, int> replies;  // of each child that runs
  for (bool open = reaping >= 0; open;) {
    pollfd watched[] = {{requests, POLLIN, 0}, {reaping, POLLIN, 0}};
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (watched[1].revents != 0) ReapChildren(reaping, replies);
    if (watched[0].revents != 0) open = TakeRequest(requests, buffer, replies, reaping);
  }
  for (const auto& [pid, fd] : replies) kill(-pid, SIGKILL);
  _exit(0);
}

// A sanitizer's runtime does not carry a process that forks copies of itself
// to run main again (its threads and its leak check are the first process's):
// under one, every child starts afresh.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

bool Disabled() {
  const char* setting = std::getenv("HOSTSIM_FORK_SERVER");
  return kSanitized || (setting && std::strcmp(setting, "0") == 0);
}

int StartServer() {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return -1;
  int size = static_cast<int>(kLargestRequest + 4096);
  setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  setsockopt(ends[1], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  std::fflush(nullptr);  // nothing buffered is written twice
  pid_t server = fork();
  if (server == 0) {
    close(ends[0]);
    Serve(ends[1]);
  }
  close(ends[1]);
  if (server < 0) {
    close(ends[0]);
    return -1;
  }
  return ends[0];
}

// --- hostsim's side ---

// Sends one request; false when the server did not take it.
bool SendRequest(const std::vector<std::string>& arguments, int output, int errors, int reply) {
  std::string words = SelfExecutable();
  for (const std::string& argument : arguments) {
    if (argument.find('\0') != std::string::npos) return false;
    words += '\0' + argument;
  }
  if (words.size() > kLargestRequest) return false;
  iovec part = {words.data(), words.size()};
  int fds[kRequestDescriptors] = {output, errors, reply};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)] = {};
  msghdr message = {};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof fds);
  std::memcpy(CMSG_DATA(header), fds, sizeof fds);
  ssize_t sent = 0;
  while ((sent = sendmsg(gRequests, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
  }
  return sent == static_cast<ssize_t>(words.size());
}

// Reads one reply of `size` bytes, waiting; false at the reply socket's end.
bool ReadReply(int fd, void* bytes, std::size_t size) {
  ssize_t got = 0;
  while ((got = recv(fd, bytes, size, 0)) < 0 && errno == EINTR) {
  }
  return got == static_cast<ssize_t>(size);
}

bool AwaitReply(int fd, Clock::time_point deadline) {
  pollfd watched = {fd, POLLIN, 0};
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    int ready = poll(&watched, 1, static_cast<int>(std::clamp<long long>(left + 1, 0, 1 << 30)));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

void ReadInto(int& fd, std::string& sink) {
  char buffer[1 << 16];
  ssize_t got = read(fd, buffer, sizeof buffer);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (got <= 0) {
    close(fd);
    fd = -1;
    return;
  }
  sink.append(buffer, static_cast<std::size_t>(got));
}

}  // namespace

void ServeChildrenWith(ChildMain main) {
  std::lock_guard lock(gServerMutex);
  gMain = main;
}

void PrepareServedChildren() {
  {
    std::lock_guard lock(gServerMutex);
    if (gTried || !gMain || Disabled()) return;
    gTried = true;
  }
  int requests = StartServer();  // not under the lock: the server's copy of it stays free
  std::lock_guard lock(gServerMutex);
  gRequests = requests;
}

std::optional<ChildResult> RunServedChild(const std::vector<std::string>& arguments, double timeoutSeconds) {
  {
    std::lock_guard lock(gServerMutex);
    if (gRequests < 0) return std::nullopt;
  }
  int output[2], errors[2], reply[2];
  if (pipe2(output, O_CLOEXEC) != 0) return std::nullopt;
  if (pipe2(errors, O_CLOEXEC) != 0) {
    CloseAll({output[0], output[1]});
    return std::nullopt;
  }
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, reply) != 0) {
    CloseAll({output[0], output[1], errors[0], errors[1]});
    return std::nullopt;
  }
  bool sent = SendRequest(arguments, output[1], errors[1], reply[1]);
  CloseAll({output[1], errors[1], reply[1]});
  Started started = {-1, 0};
  if (!sent || !ReadReply(reply[0], &started, sizeof started)) {
    CloseAll({output[0], errors[0], reply[0]});
    return std::nullopt;  // the server is gone: the child starts afresh
  }
  ChildResult result;
  if (started.pid < 0) {
    CloseAll({output[0], errors[0], reply[0]});
    if (IsPassingStartError(started.error)) return std::nullopt;  // started afresh, where it is tried again
    result.failure = std::string("cannot start a child process: ") + std::strerror(started.error);
    return result;
  }
  const pid_t child = started.pid;
  fcntl(output[0], F_SETFL, O_NONBLOCK);
  fcntl(errors[0], F_SETFL, O_NONBLOCK);
  int streams[2] = {output[0], errors[0]};
  std::string* sinks[2] = {&result.standardOutput, &result.standardError};
  const bool bounded = timeoutSeconds > 0;
  const Clock::time_point deadline =
      bounded ? Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds))
              : Clock::time_point::max();
  for (;;) {
    pollfd watched[] = {{streams[0], POLLIN, 0}, {streams[1], POLLIN, 0}, {reply[0], POLLIN, 0},
                        {InterruptionWakeFd(), POLLIN, 0}};
    int wait = -1;
    if (bounded) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = static_cast<int>(std::clamp<long long>(left + 1, 0, 1 << 30));
    }
    int ready = poll(watched, 4, wait);
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (streams[i] >= 0 && watched[i].revents != 0) ReadInto(streams[i], *sinks[i]);
    }
    if (watched[3].revents != 0) {
      result.interruption = Interruption();
      kill(child, SIGTERM);  // a hostsim child ends its own workers and removes its folders
      if (!AwaitReply(reply[0], Clock::now() + kGraceWhenInterrupted)) kill(-child, SIGKILL);
      break;
    }
    if (watched[2].revents != 0) break;
    if (bounded && Clock::now() >= deadline) {
      kill(-child, SIGKILL);
      result.timedOut = true;
      break;
    }
  }
  int status = 0;
  bool ended = ReadReply(reply[0], &status, sizeof status);
  close(reply[0]);
  // What it wrote before it ended, read for a bounded moment: something it
  // started may hold the pipes open for ever.
  Clock::time_point drainEnd = Clock::now() + kDrainAfterExit;
  while (streams[0] >= 0 || streams[1] >= 0) {
    pollfd watched[] = {{streams[0], POLLIN, 0}, {streams[1], POLLIN, 0}};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(drainEnd - Clock::now()).count();
    if (poll(watched, 2, static_cast<int>(std::max<long long>(left, 0))) <= 0) break;
    for (int i = 0; i < 2; ++i) {
      if (streams[i] >= 0 && watched[i].revents != 0) ReadInto(streams[i], *sinks[i]);
    }
  }
  CloseAll({streams[0], streams[1]});
  kill(-child, SIGKILL);
  if (!ended) {
    result.failure = "the server of hostsim's children ended";
    return result;
  }
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status) && !result.timedOut) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace hostsim::cli
