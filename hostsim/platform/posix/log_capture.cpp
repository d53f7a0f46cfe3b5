// Standard-error capture over a socket pair with a draining reader thread.
#include "hostsim/log_capture.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <mutex>

namespace hostsim {

namespace {

// Control messages start with a zero byte, which no line of text can.
constexpr std::string_view kFlushMarker{"\0hostsim-flush ", 15};
constexpr std::string_view kStopMarker{"\0hostsim-stop", 13};
constexpr std::size_t kLargestMessage = 1 << 20;

// Where a sanitizer runtime, when one is linked in, writes its reports; and
// which runtime it is, for the options it reads.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));
extern "C" void __asan_init() __attribute__((weak));
extern "C" void __tsan_init() __attribute__((weak));

// A sanitizer that writes to standard error would write into the capture,
// where its report reads as plug-in lines or is lost with the process. Unless
// its options send reports to a file, they go to the real standard error.
void SendSanitizerReportsTo(int fd) {
  if (__sanitizer_set_report_fd == nullptr) return;
  const char* variable = __asan_init ? "ASAN_OPTIONS" : __tsan_init ? "TSAN_OPTIONS" : "UBSAN_OPTIONS";
  const char* options = std::getenv(variable);
  if (options && std::strstr(options, "log_path=")) return;
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
}

// Moves `fd` above the standard streams, so that fd 2 can never be one end of
// the socket pair itself, even when standard error was closed.
int AboveStandardStreams(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

}  // namespace

struct LogCapture::Channel {
  void Flush();
  void ReadMessages();
  void Send(const std::string& message) const;

  int savedStandardError_ = -1;  // fd 2 as it was, restored at the end
  int readEnd_ = -1;
  int writeEnd_ = -1;            // hostsim's own handle on the end that fd 2 now is
  bool echo_ = false;            // HOSTSIM_ECHO_LOG: also show lines on the real stderr
  std::thread reader_;

  std::mutex mutex_;
  std::condition_variable flushed_;
  std::vector<std::string> lines_;
  std::uint64_t flushesSent_ = 0;
  std::uint64_t flushesSeen_ = 0;
  bool readerStopped_ = false;
};

LogCapture::LogCapture(bool capture) {
  if (!capture) return;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return;
  ends[0] = AboveStandardStreams(ends[0]);
  ends[1] = AboveStandardStreams(ends[1]);
  int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (ends[0] < 0 || ends[1] < 0 || saved < 0 || dup2(ends[1], STDERR_FILENO) < 0) {
    if (saved >= 0) close(saved);
    if (ends[0] >= 0) close(ends[0]);
    if (ends[1] >= 0) close(ends[1]);
    return;
  }
  SendSanitizerReportsTo(saved);
  channel_ = std::make_unique<Channel>();
  channel_->savedStandardError_ = saved;
  channel_->readEnd_ = ends[0];
  channel_->writeEnd_ = ends[1];
  channel_->echo_ = std::getenv("HOSTSIM_ECHO_LOG") != nullptr;
  channel_->reader_ = std::thread([channel = channel_.get()] { channel->ReadMessages(); });
}

LogCapture::~LogCapture() {
  if (!Active()) return;
  Channel& c = *channel_;
  c.Send(std::string(kStopMarker));
  c.reader_.join();
  dup2(c.savedStandardError_, STDERR_FILENO);
  SendSanitizerReportsTo(STDERR_FILENO);
  close(c.savedStandardError_);
  close(c.writeEnd_);
  close(c.readEnd_);
}

bool LogCapture::Active() const { return channel_ != nullptr; }

void LogCapture::Channel::Send(const std::string& message) const {
  while (send(writeEnd_, message.data(), message.size(), MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

void LogCapture::Channel::ReadMessages() {
  std::string buffer(kLargestMessage, '\0');
  for (;;) {
    ssize_t size = recv(readEnd_, buffer.data(), buffer.size(), 0);
    if (size < 0) {
      if (errno == EINTR) continue;
      std::lock_guard lock(mutex_);
      readerStopped_ = true;  // nothing more arrives; flushes must not wait for it
      flushed_.notify_all();
      return;
    }
    std::string_view message(buffer.data(), static_cast<std::size_t>(size));
    if (message == kStopMarker) return;
    if (message.starts_with(kFlushMarker)) {
      std::uint64_t number = std::strtoull(std::string(message.substr(kFlushMarker.size())).c_str(), nullptr, 10);
      std::lock_guard lock(mutex_);
      if (number > flushesSeen_) flushesSeen_ = number;
      flushed_.notify_all();
      continue;
    }
    if (message.ends_with('\n')) message.remove_suffix(1);
    if (echo_) {
      std::string echoed = std::string(message) + "\n";
      ssize_t ignored = write(savedStandardError_, echoed.data(), echoed.size());
      (void)ignored;
    }
    std::lock_guard lock(mutex_);
    lines_.emplace_back(message);
  }
}

void LogCapture::Channel::Flush() {
  std::uint64_t number;
  {
    std::lock_guard lock(mutex_);
    number = ++flushesSent_;
  }
  // Sent without the lock: the reader needs it to store lines ahead of the marker.
  Send(std::string(kFlushMarker) + std::to_string(number));
  std::unique_lock lock(mutex_);
  flushed_.wait(lock, [&] { return flushesSeen_ >= number || readerStopped_; });
}

std::vector<std::string> LogCapture::Lines() {
  if (!Active()) return {};
  channel_->Flush();
  std::lock_guard lock(channel_->mutex_);
  return channel_->lines_;
}

void LogCapture::Clear() {
  if (!Active()) return;
  channel_->Flush();
  std::lock_guard lock(channel_->mutex_);
  channel_->lines_.clear();
}

}  // namespace hostsim
