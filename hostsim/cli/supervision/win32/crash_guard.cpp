// The top-level exception filter, which sees the exceptions that nothing in
// the worker handled (an access violation inside the plug-in included), a
// first handler for stack overflows, and abort(): each ends the process at
// once with a code that says what happened (the exception's own, or
// kAbortExitCode), running none of the plug-in's code on the way; the
// supervisor names it.
#include "hostsim/cli/supervision/crash_guard.h"

#include <windows.h>

#include <atomic>
#include <csignal>

#include "hostsim/cli/supervision/win32/abort_status.h"

namespace hostsim::cli {
namespace {

void (*gBeforeCrash)() = nullptr;

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* pointers) {
  if (gBeforeCrash) gBeforeCrash();
  TerminateProcess(GetCurrentProcess(), pointers->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

// A stack overflow ends the process from the first handler that sees it.
// The search for a frame's handler (the C++ runtime's unwinder among them)
// needs stack of its own, and a thread whose handling overflows again is
// ended alone (so Wine does), leaving the process alive and the run waiting.
LONG CALLBACK OnStackOverflow(EXCEPTION_POINTERS* pointers) {
  if (pointers->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW) return EXCEPTION_CONTINUE_SEARCH;
  if (gBeforeCrash) gBeforeCrash();
  TerminateProcess(GetCurrentProcess(), EXCEPTION_STACK_OVERFLOW);
  return EXCEPTION_CONTINUE_SEARCH;
}

std::atomic<bool> gAborting{false};

// The runtime puts SIGABRT back to its default before it calls a handler,
// so an abort() on another thread meanwhile ends the process by an exit
// with status 3, as an exit of the plug-in's own would. The handler marks
// the abort and arms itself again before anything else; the worker's exit
// watch turns an exit that still comes first into the abort it is.
void OnAbort(int) {
  gAborting.store(true);
  std::signal(SIGABRT, OnAbort);
  if (gBeforeCrash) gBeforeCrash();
  TerminateProcess(GetCurrentProcess(), kAbortExitCode);
}

}  // namespace

bool AbortBegan() { return gAborting.load(); }

void InstallCrashGuard(void (*beforeCrash)()) {
  gBeforeCrash = beforeCrash;
  ULONG reserve = 1 << 16;  // room to handle a stack overflow
  SetThreadStackGuarantee(&reserve);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  AddVectoredExceptionHandler(1, OnStackOverflow);
  SetUnhandledExceptionFilter(OnUnhandledException);
  std::signal(SIGABRT, OnAbort);
}

}  // namespace hostsim::cli
