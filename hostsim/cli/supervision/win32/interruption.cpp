// Interruptions through the console's control handler: Ctrl+C, Ctrl+Break
// and closing the console are taken as SIGINT; the handler also sets an
// event that the waits in win32/ watch (win32/wake.h).
#include "hostsim/cli/supervision/interruption.h"

#include <windows.h>

#include <atomic>
#include <csignal>

#include "hostsim/cli/supervision/win32/wake.h"

namespace hostsim::cli {
namespace {

std::atomic<int> gInterruption{0};
HANDLE gWake = nullptr;

BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  int expected = 0;
  gInterruption.compare_exchange_strong(expected, SIGINT);
  SetEvent(gWake);
  return TRUE;
}

}  // namespace

void CatchInterruptions() {
  if (gWake) return;
  gWake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

HANDLE InterruptionEvent() { return gWake; }

int Interruption() { return gInterruption.load(); }

std::string SignalName(int number) { return number == SIGINT ? "SIGINT" : "signal " + std::to_string(number); }

}  // namespace hostsim::cli
