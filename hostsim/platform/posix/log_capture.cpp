// Capture of standard output and standard error through two pipes, read as
// byte streams by one thread. The reader is woken to stop through a pipe of
// its own and stops only when the flag says so: a process the plug-in forks
// holds that pipe too, and nothing it writes anywhere steers the capture.
#include "hostsim/log_capture.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace hostsim {

namespace {

// Where a sanitizer runtime, when one is linked in, writes its reports; and
// which runtime it is, for the options it reads.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));
extern "C" void __asan_init() __attribute__((weak));
extern "C" void __tsan_init() __attribute__((weak));

// A sanitizer that writes to standard error would write into the capture,
// where its report reads as plug-in lines or is lost with the process. Unless
// its options send reports to a file, they go to the real standard error.
void SendSanitizerReportsTo(int fd) {
  if (!SanitizerReportsGoToStandardError()) return;
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
}

// Moves `fd` above the standard streams, so that neither fd 1 nor fd 2 can
// ever be a pipe end itself, even when a standard stream was closed.
int AboveStandardStreams(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

bool MakePipe(int ends[2]) {
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  ends[0] = AboveStandardStreams(ends[0]);
  ends[1] = AboveStandardStreams(ends[1]);
  if (ends[0] >= 0 && ends[1] >= 0) return true;
  if (ends[0] >= 0) close(ends[0]);
  if (ends[1] >= 0) close(ends[1]);
  return false;
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// One captured standard stream.
struct Stream {
  explicit Stream(int stream) : target(stream) {}

  int target;           // STDOUT_FILENO or STDERR_FILENO
  int saved = -1;       // the target as it was, put back at the end
  int readEnd = -1;
  int writeEnd = -1;    // hostsim's own hold on what the target now is
  OutputLines lines;
  std::uint64_t consumed = 0;  // bytes read so far

  bool Start() {
    int ends[2];
    if (!MakePipe(ends)) return false;
    readEnd = ends[0];
    writeEnd = ends[1];
    saved = fcntl(target, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (saved < 0 || dup2(writeEnd, target) < 0) {
      Close();
      return false;
    }
    fcntl(readEnd, F_SETFL, O_NONBLOCK);
    return true;
  }
  void Restore() {
    if (saved >= 0) dup2(saved, target);
  }
  void Close() {
    CloseIfOpen(saved);
    CloseIfOpen(readEnd);
    CloseIfOpen(writeEnd);
  }
  // The bytes read once what the pipe holds now is read.
  std::uint64_t ReadOnceWaitingIs() const {
    int waiting = 0;
    if (readEnd < 0 || ioctl(readEnd, FIONREAD, &waiting) != 0 || waiting < 0) return consumed;
    return consumed + static_cast<std::uint64_t>(waiting);
  }
};

}  // namespace

bool SanitizerReportsGoToStandardError() {
  if (__sanitizer_set_report_fd == nullptr) return false;
  const char* variable = __asan_init ? "ASAN_OPTIONS" : __tsan_init ? "TSAN_OPTIONS" : "UBSAN_OPTIONS";
  const char* options = std::getenv(variable);
  return !(options && std::strstr(options, "log_path="));
}

bool SendThreadSanitizerReportsTo(const std::filesystem::path& path) {
  if (__sanitizer_set_report_fd == nullptr || __tsan_init == nullptr) return false;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(AboveStandardStreams(fd))));
  return true;  // the descriptor stays open: the runtime writes to it until the process ends
}

struct LogCapture::Channel {
  Stream log{STDERR_FILENO};
  Stream output{STDOUT_FILENO};
  int stopRead = -1;   // the reader's own wake-up
  int stopWrite = -1;
  std::atomic<bool> stopping{false};
  bool echo = false;   // HOSTSIM_ECHO_LOG: also show the log on the real standard error
  std::thread reader;

  std::mutex mutex;    // guards the lines; held while reading, so nothing read is still unkept
  std::condition_variable read;

  void Read();
  void ReadAvailable(Stream& stream);  // expects the lock
  void WaitUntilRead();
};

// A few pipefuls at a time, so that a plug-in that writes without pause does
// not keep the lock from those waiting for it.
void LogCapture::Channel::ReadAvailable(Stream& stream) {
  char buffer[1 << 16];
  for (int turn = 0; turn < 4;) {
    ssize_t got = ::read(stream.readEnd, buffer, sizeof buffer);
    if (got > 0) {
      ++turn;
      std::string_view bytes(buffer, static_cast<std::size_t>(got));
      stream.consumed += bytes.size();
      stream.lines.Take(bytes);
      if (echo && &stream == &log) {
        ssize_t ignored = write(log.saved, bytes.data(), bytes.size());
        (void)ignored;
      }
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return;
  }
}

void LogCapture::Channel::Read() {
  for (;;) {
    pollfd watched[] = {{log.readEnd, POLLIN, 0}, {output.readEnd, POLLIN, 0}, {stopRead, POLLIN, 0}};
    if (poll(watched, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    std::lock_guard lock(mutex);
    if (watched[0].revents != 0) ReadAvailable(log);
    if (watched[1].revents != 0) ReadAvailable(output);
    read.notify_all();
    if (watched[2].revents == 0) continue;
    if (stopping.load()) return;  // what was there is read; the rest is no longer this capture's
    char ignored[256];
    while (::read(stopRead, ignored, sizeof ignored) > 0) {
    }
  }
}

// Everything written before the call is read once the reader has read what
// the pipes hold now: it reads under the lock, so nothing read is unkept.
void LogCapture::Channel::WaitUntilRead() {
  std::fflush(nullptr);  // what the plug-in's stdio holds
  std::unique_lock lock(mutex);
  std::uint64_t logTarget = log.ReadOnceWaitingIs();
  std::uint64_t outputTarget = output.ReadOnceWaitingIs();
  read.wait(lock, [&] { return log.consumed >= logTarget && output.consumed >= outputTarget; });
}

LogCapture::LogCapture(bool capture) {
  if (!capture) return;
  auto channel = std::make_unique<Channel>();
  int stop[2];
  if (!MakePipe(stop)) return;
  channel->stopRead = stop[0];
  channel->stopWrite = stop[1];
  fcntl(stop[0], F_SETFL, O_NONBLOCK);
  fcntl(stop[1], F_SETFL, O_NONBLOCK);
  std::fflush(nullptr);  // nothing written before the capture lands in it
  if (!channel->log.Start()) {
    CloseIfOpen(channel->stopRead);
    CloseIfOpen(channel->stopWrite);
    return;
  }
  if (!channel->output.Start()) {
    channel->log.Restore();
    channel->log.Close();
    CloseIfOpen(channel->stopRead);
    CloseIfOpen(channel->stopWrite);
    return;
  }
  SendSanitizerReportsTo(channel->log.saved);
  channel->echo = std::getenv("HOSTSIM_ECHO_LOG") != nullptr;
  channel->reader = std::thread([c = channel.get()] { c->Read(); });
  channel_ = std::move(channel);
}

LogCapture::~LogCapture() {
  if (!Active()) return;
  Channel& c = *channel_;
  c.WaitUntilRead();
  c.stopping.store(true);
  ssize_t woken = write(c.stopWrite, "", 1);  // when the pipe is full, it is readable already
  (void)woken;
  c.reader.join();
  CloseIfOpen(c.stopWrite);
  c.output.Restore();
  c.log.Restore();
  SendSanitizerReportsTo(STDERR_FILENO);
  c.output.Close();
  c.log.Close();
  CloseIfOpen(c.stopRead);
}

bool LogCapture::Active() const { return channel_ != nullptr; }

CapturedLines LogCapture::Log() {
  if (!Active()) return {};
  channel_->WaitUntilRead();
  std::lock_guard lock(channel_->mutex);
  return channel_->log.lines.Captured();
}

CapturedLines LogCapture::Output() {
  if (!Active()) return {};
  channel_->WaitUntilRead();
  std::lock_guard lock(channel_->mutex);
  return channel_->output.lines.Captured();
}

void LogCapture::EndLines() {
  if (!Active()) return;
  channel_->WaitUntilRead();
  std::lock_guard lock(channel_->mutex);
  channel_->log.lines.EndLine();
  channel_->output.lines.EndLine();
}

void LogCapture::Clear() {
  if (!Active()) return;
  channel_->WaitUntilRead();
  std::lock_guard lock(channel_->mutex);
  channel_->log.lines.Clear();
  channel_->output.lines.Clear();
}

}  // namespace hostsim
