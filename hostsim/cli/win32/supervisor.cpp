// The work in this process, watched by a thread: a phase that outlasts the
// bound ends the process with the time-out's line and status. Crashes are the
// crash guard's (win32/crash_guard.cpp).
#include "hostsim/cli/supervisor.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "hostsim/cli/crash_guard.h"
#include "hostsim/one_line.h"
#include "hostsim/cli/exit_status.h"

namespace hostsim::cli {
namespace {

using Clock = std::chrono::steady_clock;

std::mutex gMutex;
std::condition_variable gChanged;
std::string gPhase(kPhaseStarting);
Clock::time_point gPhaseStarted = Clock::now();
bool gDone = false;

[[noreturn]] void TimedOut(double timeoutSeconds, const std::string& phase) {
  std::string line = "hostsim: " + TimedOutLine(timeoutSeconds, phase) + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  TerminateProcess(GetCurrentProcess(), kExitTimedOut);
  ExitProcess(kExitTimedOut);
}

}  // namespace

void SetPhase(std::string_view phase) {
  std::lock_guard lock(gMutex);
  gPhase = std::string(phase);
  gPhaseStarted = Clock::now();
  gChanged.notify_all();
}

std::string CurrentPhase() {
  std::lock_guard lock(gMutex);
  return OneLine(gPhase);
}

RunResult RunSupervised(const std::function<RunResult()>& work, const WorkerBounds& bounds) {
  double timeoutSeconds = bounds.timeoutSeconds;
  InstallCrashGuard();
  auto bound = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds));
  {
    std::lock_guard lock(gMutex);
    gDone = false;
    gPhaseStarted = Clock::now();
  }
  std::thread watchdog([&] {
    std::unique_lock lock(gMutex);
    while (!gDone) {
      Clock::time_point deadline = gPhaseStarted + bound;
      if (Clock::now() >= deadline) TimedOut(timeoutSeconds, gPhase);
      gChanged.wait_until(lock, deadline);
    }
  });
  RunResult result = work();
  {
    std::lock_guard lock(gMutex);
    gDone = true;
    gChanged.notify_all();
  }
  watchdog.join();
  return result;
}

}  // namespace hostsim::cli
