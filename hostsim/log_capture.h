// Captures the plug-in's diagnostic lines, one line per write: standard error
// on POSIX systems, the debugger output (OutputDebugStringA) on Windows.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace hostsim {

// While alive and active, every line the plug-in writes is kept whole, from
// any thread. Lines() holds every line written before the call. Captures nest:
// a newer one takes the lines until it ends.
//   POSIX: fd 2 is one end of a SOCK_SEQPACKET socket pair, so every write
//   (the plug-in's single writev of line and "\n") arrives as one message,
//   drained by a reader thread.
//   Win32: a vectored exception handler sees each OutputDebugStringA call.
class LogCapture {
 public:
  explicit LogCapture(bool capture = true);  // false: inactive, nothing taken over
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  bool Active() const;
  std::vector<std::string> Lines();
  void Clear();  // forgets every line written before the call

  struct Channel;  // the platform side's state

 private:
  std::unique_ptr<Channel> channel_;
};

}  // namespace hostsim
