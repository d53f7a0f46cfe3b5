// Interruptions through the console's control handler: Ctrl+C, Ctrl+Break
// and closing the console are taken as SIGINT.
#include "hostsim/cli/interruption.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace hostsim::cli {
namespace {

std::atomic<int> gInterruption{0};

BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  int expected = 0;
  gInterruption.compare_exchange_strong(expected, SIGINT);
  return TRUE;
}

}  // namespace

void CatchInterruptions() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

int Interruption() { return gInterruption.load(); }

std::string SignalName(int number) { return number == SIGINT ? "SIGINT" : "signal " + std::to_string(number); }

}  // namespace hostsim::cli
