// Captures what the plug-in writes: its diagnostic lines (standard error on
// POSIX systems, the debugger output, OutputDebugStringA, on Windows) and its
// standard output, each as lines within the bound of output_lines.h.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hostsim/output_lines.h"

namespace hostsim {

// True when a sanitizer runtime is linked in and writes its reports to
// standard error (its options name no log_path): then the real standard
// error must stay reachable for them.
bool SanitizerReportsGoToStandardError();

// Sends the reports of a ThreadSanitizer runtime in this process (one loaded
// first, for a plug-in built with it) to the end of the file at `path`, so
// that a run can read them as findings. False when the process holds no such
// runtime, or the file cannot be opened.
bool SendThreadSanitizerReportsTo(const std::filesystem::path& path);

// While alive and active, everything the plug-in writes is kept, from any
// thread; what was written before a call of Log() or Output() is in its
// answer. Captures nest: a newer one takes the output until it ends. Nothing
// the plug-in writes is read as anything but its output.
//   POSIX: fds 1 and 2 are pipes, read by a thread as byte streams and split
//   at line breaks; a partial last line waits for EndLines().
//   Win32: a vectored exception handler sees each OutputDebugStringA call,
//   which is one line whatever it holds.
class LogCapture {
 public:
  explicit LogCapture(bool capture = true);  // false: inactive, nothing taken over
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  bool Active() const;
  CapturedLines Log();     // the diagnostic lines
  CapturedLines Output();  // the standard output
  std::vector<std::string> Lines() { return Log().lines; }
  void EndLines();         // a partial last line of each stream becomes a line
  void Clear();            // forgets everything written before the call

  struct Channel;  // the platform side's state

 private:
  std::unique_ptr<Channel> channel_;
};

}  // namespace hostsim
