// Fatal-signal handlers that end the process by the same signal.
#include "hostsim/cli/supervision/crash_guard.h"

#include <signal.h>

namespace hostsim::cli {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

void (*gBeforeCrash)() = nullptr;

// Only async-signal-safe calls in here.
void OnFatalSignal(int number) {
  if (gBeforeCrash) gBeforeCrash();
  signal(number, SIG_DFL);
  raise(number);  // delivered once the handler returns; a fault also comes back by itself
}

}  // namespace

void InstallCrashGuard(void (*beforeCrash)()) {
  gBeforeCrash = beforeCrash;
  static char alternateStack[1 << 16];  // room to handle a stack overflow
  stack_t stack = {};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  sigaltstack(&stack, nullptr);

  struct sigaction action = {};
  action.sa_handler = OnFatalSignal;
  action.sa_flags = SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int number : kFatalSignals) sigaction(number, &action, nullptr);
}

}  // namespace hostsim::cli
