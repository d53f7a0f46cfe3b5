// Captures standard error, where the plug-in writes its diagnostic lines, one
// line per write.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hostsim {

// While alive, fd 2 is one end of a SOCK_SEQPACKET socket pair, so every
// write (the plug-in's single writev of line and "\n") arrives as one
// message. A reader thread keeps the socket drained, so writers never block
// for long. Lines() first sends a marker through the socket and waits until
// the reader has seen it, so it holds every line written before the call.
class LogCapture {
 public:
  explicit LogCapture(bool capture = true);  // false: inactive, fd 2 untouched
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  bool Active() const { return readEnd_ >= 0; }
  std::vector<std::string> Lines();
  void Clear();  // forgets every line written before the call

 private:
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

}  // namespace hostsim
