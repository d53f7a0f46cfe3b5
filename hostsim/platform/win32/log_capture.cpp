// Debugger-output capture in process: OutputDebugStringA raises
// DBG_PRINTEXCEPTION_C, which a vectored exception handler sees first, with
// the text's length (its terminating zero included) and address. The handler
// keeps the line and lets the call return as if no debugger listened.
#include "hostsim/log_capture.h"

#include <windows.h>

#include <cstdlib>
#include <mutex>
#include <string_view>

#ifndef DBG_PRINTEXCEPTION_C
#define DBG_PRINTEXCEPTION_C 0x40010006L
#endif

namespace hostsim {

struct LogCapture::Channel {
  std::mutex mutex;
  OutputLines lines;
  Channel* previous = nullptr;  // the capture this one took over from
  bool echo = false;            // HOSTSIM_ECHO_LOG: also show lines on standard error
  PVOID handler = nullptr;
};

namespace {

// The newest capture takes the lines; the mutex also orders the take-overs.
std::mutex gCurrentMutex;
LogCapture::Channel* gCurrent = nullptr;

LONG CALLBACK CatchDebugOutput(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  if (record->ExceptionCode != static_cast<DWORD>(DBG_PRINTEXCEPTION_C) || record->NumberParameters < 2)
    return EXCEPTION_CONTINUE_SEARCH;
  std::size_t size = static_cast<std::size_t>(record->ExceptionInformation[0]);
  const char* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
  if (!text) return EXCEPTION_CONTINUE_SEARCH;
  std::string_view line(text, size);
  if (line.ends_with('\0')) line.remove_suffix(1);

  std::lock_guard current(gCurrentMutex);
  if (!gCurrent) return EXCEPTION_CONTINUE_SEARCH;
  if (gCurrent->echo) {
    std::string echoed = std::string(line) + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), echoed.data(), static_cast<DWORD>(echoed.size()), &written, nullptr);
  }
  std::lock_guard lock(gCurrent->mutex);
  gCurrent->lines.TakeLine(line);
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

LogCapture::LogCapture(bool capture) {
  if (!capture) return;
  channel_ = std::make_unique<Channel>();
  channel_->echo = std::getenv("HOSTSIM_ECHO_LOG") != nullptr;
  channel_->handler = AddVectoredExceptionHandler(1, CatchDebugOutput);
  if (!channel_->handler) {
    channel_.reset();
    return;
  }
  std::lock_guard current(gCurrentMutex);
  channel_->previous = gCurrent;
  gCurrent = channel_.get();
}

LogCapture::~LogCapture() {
  if (!Active()) return;
  {
    std::lock_guard current(gCurrentMutex);
    // Captures end in the reverse order of their start, but one that ends out of
    // turn is unlinked where it stands.
    for (Channel** link = &gCurrent; *link; link = &(*link)->previous) {
      if (*link == channel_.get()) {
        *link = channel_->previous;
        break;
      }
    }
  }
  RemoveVectoredExceptionHandler(channel_->handler);
}

bool LogCapture::Active() const { return channel_ != nullptr; }

// The handler stores each line before OutputDebugStringA returns, so nothing
// written before the call is still on its way.
CapturedLines LogCapture::Log() {
  if (!Active()) return {};
  std::lock_guard lock(channel_->mutex);
  return channel_->lines.Captured();
}

// Standard output is not taken over here yet: the plug-in's goes where the tool's goes.
CapturedLines LogCapture::Output() { return {}; }

void LogCapture::EndLines() {}  // every debugger-output call is a whole line

void LogCapture::Clear() {
  if (!Active()) return;
  std::lock_guard lock(channel_->mutex);
  channel_->lines.Clear();
}

}  // namespace hostsim
