// Interruptions through signal handlers that note the signal and make a pipe
// readable; the waits in posix/ watch that pipe (posix/wake.h).
#include "hostsim/cli/supervision/interruption.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "hostsim/cli/supervision/posix/wake.h"

namespace hostsim::cli {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> gInterruption{0};
int gWake[2] = {-1, -1};

// Only async-signal-safe calls in here. The pipe is never read, so it stays
// readable for every wait once one signal came.
void OnStopSignal(int number) {
  int expected = 0;
  gInterruption.compare_exchange_strong(expected, number);
  int saved = errno;
  ssize_t ignored = write(gWake[1], "", 1);
  (void)ignored;
  errno = saved;
}

}  // namespace

void CatchInterruptions() {
  if (gWake[0] >= 0 || pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int number : kStopSignals) sigaction(number, &action, nullptr);
}

int Interruption() { return gInterruption.load(); }

std::string SignalName(int number) {
  const char* name = sigabbrev_np(number);
  return name ? "SIG" + std::string(name) : "signal " + std::to_string(number);
}

int InterruptionWakeFd() { return gWake[0]; }

void ForgetInterruptionsInChild() {
  for (int number : kStopSignals) signal(number, SIG_DFL);
  for (int& fd : gWake) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

}  // namespace hostsim::cli
