// The top-level exception filter, which sees the exceptions that nothing in
// the process handled (an access violation inside the plug-in included), and
// abort(): each writes one line to standard error and ends the process with
// the tool's crash status, running none of the plug-in's code on the way.
#include "hostsim/cli/crash_guard.h"

#include <windows.h>

#include <csignal>
#include <string>

#include "hostsim/cli/options.h"
#include "hostsim/cli/supervisor.h"

namespace hostsim::cli {
namespace {

struct FatalException {
  DWORD code;
  const char* name;
};
constexpr FatalException kFatalExceptions[] = {
    {EXCEPTION_ACCESS_VIOLATION, "EXCEPTION_ACCESS_VIOLATION"},
    {EXCEPTION_STACK_OVERFLOW, "EXCEPTION_STACK_OVERFLOW"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {EXCEPTION_PRIV_INSTRUCTION, "EXCEPTION_PRIV_INSTRUCTION"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {EXCEPTION_IN_PAGE_ERROR, "EXCEPTION_IN_PAGE_ERROR"},
    {EXCEPTION_DATATYPE_MISALIGNMENT, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
};

[[noreturn]] void Stop(const std::string& what) {
  std::string line = "hostsim: " + what + " while " + CurrentPhase() + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  TerminateProcess(GetCurrentProcess(), kExitCrashed);
  ExitProcess(kExitCrashed);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* pointers) {
  DWORD code = pointers->ExceptionRecord->ExceptionCode;
  std::string name = "an unhandled exception";
  for (const FatalException& fatal : kFatalExceptions) {
    if (fatal.code == code) name = fatal.name;
  }
  Stop("the process stopped with " + name);
}

void OnAbort(int) { Stop("the plug-in aborted the process"); }

}  // namespace

void InstallCrashGuard(void (*beforeCrash)()) {
  (void)beforeCrash;  // the work runs in this process: nothing to note for a supervisor
  ULONG reserve = 1 << 16;  // room to report a stack overflow
  SetThreadStackGuarantee(&reserve);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(OnUnhandledException);
  std::signal(SIGABRT, OnAbort);
}

}  // namespace hostsim::cli
