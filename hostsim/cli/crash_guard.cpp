// Fatal-signal handlers that write one line to the real standard error and
// exit with the tool's crash status.
#include "hostsim/cli/crash_guard.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "hostsim/cli/options.h"

namespace hostsim::cli {
namespace {

int gStandardError = STDERR_FILENO;
std::atomic<const char*> gPhase{"starting"};

struct FatalSignal {
  int number;
  const char* name;
};
constexpr FatalSignal kFatalSignals[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGILL, "SIGILL"}, {SIGFPE, "SIGFPE"}, {SIGABRT, "SIGABRT"},
};

void Write(const char* text) {
  ssize_t ignored = write(gStandardError, text, std::strlen(text));
  (void)ignored;
}

// Only async-signal-safe calls in here.
void OnFatalSignal(int number) {
  const char* name = "a fatal signal";
  for (const FatalSignal& fatal : kFatalSignals) {
    if (fatal.number == number) name = fatal.name;
  }
  Write("hostsim: the process stopped with ");
  Write(name);
  Write(" while ");
  Write(gPhase.load());
  Write("\n");
  _exit(kExitCrashed);
}

}  // namespace

void InstallCrashGuard() {
  int copy = dup(STDERR_FILENO);
  if (copy >= 0) gStandardError = copy;

  static char alternateStack[1 << 16];  // room to report a stack overflow
  stack_t stack = {};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  sigaltstack(&stack, nullptr);

  struct sigaction action = {};
  action.sa_handler = OnFatalSignal;
  action.sa_flags = SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const FatalSignal& fatal : kFatalSignals) sigaction(fatal.number, &action, nullptr);
}

void SetPhase(const char* phase) { gPhase.store(phase); }

}  // namespace hostsim::cli
