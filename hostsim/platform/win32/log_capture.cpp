// Debugger-output capture in process: OutputDebugStringA raises
// DBG_PRINTEXCEPTION_C, which a vectored exception handler sees first, with
// the text's length (its terminating zero included) and address. The handler
// keeps the line and lets the call return as if no debugger listened.
// Standard output and standard error (the handles and the C runtime's
// descriptors 1 and 2) go to one pipe, read as a byte stream by a thread
// through overlapped reads. To know that everything written so far has been
// read, the capture writes a marker of its own into the pipe and waits for
// the reader to meet it: a count of the bytes in the pipe and in a read under
// way misses bytes that a read has taken before it shows as done (seen under
// Wine as a plug-in's last line now and then lost).
#include "hostsim/log_capture.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "hostsim/marked_stream.h"

#ifndef DBG_PRINTEXCEPTION_C
#define DBG_PRINTEXCEPTION_C 0x40010006L
#endif

namespace hostsim {

// The plug-in's standard output and standard error, as one stream.
struct OutputPipe {
  HANDLE readEnd = INVALID_HANDLE_VALUE;   // overlapped
  HANDLE writeEnd = INVALID_HANDLE_VALUE;  // what the standard handles now are
  HANDLE savedOutput = nullptr, savedError = nullptr;
  int savedOutputFd = -1, savedErrorFd = -1;
  OVERLAPPED pending{};
  char buffer[1 << 16];
  bool reading = false;         // a read is under way (or done and not yet taken)
  bool readerEnded = false;     // the pipe failed: nothing more arrives
  MarkedStream stream;          // what was read, markers taken out
  std::mutex writing;            // markers go in in the order of their numbers
  std::uint64_t markersSent = 0;  // under writing
  HANDLE stop = nullptr;        // set at the end: the reader stops
  std::thread reader;

  bool Start();
  void Restore();
};

struct LogCapture::Channel {
  std::mutex mutex;
  OutputLines lines;
  OutputLines output;
  OutputPipe pipe;
  std::condition_variable taken;
  Channel* previous = nullptr;  // the capture this one took over from
  bool echo = false;            // HOSTSIM_ECHO_LOG: also show lines on standard error
  PVOID handler = nullptr;

  void Read();
  void WaitUntilRead();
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

std::atomic<unsigned> gPipeCounter{0};

}  // namespace

bool OutputPipe::Start() {
  std::wstring name = L"\\\\.\\pipe\\hostsim-output-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                      std::to_wstring(gPipeCounter.fetch_add(1));
  readEnd = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                             PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 1 << 16, 0, nullptr);
  if (readEnd == INVALID_HANDLE_VALUE) return false;
  // Inherited by what the plug-in starts, as a POSIX child inherits its descriptors.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  writeEnd = CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING, 0, nullptr);
  pending.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (writeEnd == INVALID_HANDLE_VALUE || !pending.hEvent || !stop) return false;
  std::fflush(nullptr);  // nothing written before the capture lands in it
  savedOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  savedError = GetStdHandle(STD_ERROR_HANDLE);
  savedOutputFd = _dup(1);
  savedErrorFd = _dup(2);
  SetStdHandle(STD_OUTPUT_HANDLE, writeEnd);
  SetStdHandle(STD_ERROR_HANDLE, writeEnd);
  HANDLE forRuntime = nullptr;
  DuplicateHandle(GetCurrentProcess(), writeEnd, GetCurrentProcess(), &forRuntime, 0, FALSE, DUPLICATE_SAME_ACCESS);
  int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(forRuntime), _O_WRONLY | _O_BINARY);
  if (fd >= 0) {
    _dup2(fd, 1);
    _dup2(fd, 2);
    _close(fd);
  }
  return true;
}

void OutputPipe::Restore() {
  std::fflush(nullptr);
  SetStdHandle(STD_OUTPUT_HANDLE, savedOutput);
  SetStdHandle(STD_ERROR_HANDLE, savedError);
  if (savedOutputFd >= 0) {
    _dup2(savedOutputFd, 1);
    _close(savedOutputFd);
  }
  if (savedErrorFd >= 0) {
    _dup2(savedErrorFd, 2);
    _close(savedErrorFd);
  }
}

void LogCapture::Channel::Read() {
  auto end = [this] {
    std::lock_guard lock(mutex);
    pipe.reading = false;
    pipe.readerEnded = true;
    taken.notify_all();
  };
  for (;;) {
    {
      std::lock_guard lock(mutex);
      if (!pipe.reading) {
        ResetEvent(pipe.pending.hEvent);
        if (!ReadFile(pipe.readEnd, pipe.buffer, sizeof pipe.buffer, nullptr, &pipe.pending) &&
            GetLastError() != ERROR_IO_PENDING) {
          pipe.readerEnded = true;
          taken.notify_all();
          return;
        }
        pipe.reading = true;
      }
    }
    HANDLE events[] = {pipe.pending.hEvent, pipe.stop};
    DWORD woken = WaitForMultipleObjects(2, events, FALSE, INFINITE);
    DWORD got = 0;
    if (GetOverlappedResult(pipe.readEnd, &pipe.pending, &got, FALSE)) {
      std::lock_guard lock(mutex);
      pipe.reading = false;
      pipe.stream.Feed(std::string_view(pipe.buffer, got), [this](std::string_view bytes) { output.Take(bytes); });
      taken.notify_all();
    } else if (GetLastError() != ERROR_IO_INCOMPLETE) {
      end();
      return;
    }
    if (woken == WAIT_OBJECT_0 + 1) {
      CancelIo(pipe.readEnd);
      return;
    }
  }
}

// The marker goes in after what the plug-in's stdio holds; once the reader
// has met it (or a later one), every byte written before is in the lines.
// It is written without the reader's lock: a full pipe waits for the reader,
// which takes that lock.
void LogCapture::Channel::WaitUntilRead() {
  if (pipe.readEnd == INVALID_HANDLE_VALUE || !pipe.reader.joinable()) return;
  std::fflush(nullptr);
  std::uint64_t marker = 0;
  {
    std::lock_guard order(pipe.writing);
    const std::string& text = pipe.stream.Marker();
    DWORD written = 0;
    if (!WriteFile(pipe.writeEnd, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size()) {
      return;  // the plug-in closed its standard handles: nothing more can be told
    }
    marker = ++pipe.markersSent;
  }
  std::unique_lock lock(mutex);
  taken.wait(lock, [&] { return pipe.stream.MarkersSeen() >= marker || pipe.readerEnded; });
}

LogCapture::LogCapture(bool capture) {
  if (!capture) return;
  channel_ = std::make_unique<Channel>();
  channel_->echo = std::getenv("HOSTSIM_ECHO_LOG") != nullptr;
  channel_->handler = AddVectoredExceptionHandler(1, CatchDebugOutput);
  if (!channel_->handler) {
    channel_.reset();
    return;
  }
  if (channel_->pipe.Start()) {
    channel_->pipe.reader = std::thread([c = channel_.get()] { c->Read(); });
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
  OutputPipe& pipe = channel_->pipe;
  if (pipe.reader.joinable()) {
    channel_->WaitUntilRead();
    pipe.Restore();
    SetEvent(pipe.stop);  // what the plug-in's children write later is no longer this capture's
    pipe.reader.join();
  }
  for (HANDLE handle : {pipe.readEnd, pipe.writeEnd}) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  for (HANDLE handle : {pipe.pending.hEvent, pipe.stop}) {
    if (handle) CloseHandle(handle);
  }
}

bool SanitizerReportsGoToStandardError() { return false; }  // no sanitizer runtime on this side
bool SendThreadSanitizerReportsTo(const std::filesystem::path&) { return false; }

bool LogCapture::Active() const { return channel_ != nullptr; }

// The handler stores each line before OutputDebugStringA returns, so nothing
// written before the call is still on its way.
CapturedLines LogCapture::Log() {
  if (!Active()) return {};
  std::lock_guard lock(channel_->mutex);
  return channel_->lines.Captured();
}

CapturedLines LogCapture::Output() {
  if (!Active()) return {};
  channel_->WaitUntilRead();
  std::lock_guard lock(channel_->mutex);
  return channel_->output.Captured();
}

// Every debugger-output call is a whole line; standard output may end in a partial one.
void LogCapture::EndLines() {
  if (!Active()) return;
  channel_->WaitUntilRead();
  std::lock_guard lock(channel_->mutex);
  channel_->output.EndLine();
}

void LogCapture::Clear() {
  if (!Active()) return;
  channel_->WaitUntilRead();
  std::lock_guard lock(channel_->mutex);
  channel_->lines.Clear();
  channel_->output.Clear();
}

}  // namespace hostsim
