// A request to stop hostsim: SIGINT, SIGTERM or SIGHUP (on Windows the
// console's Ctrl+C, Ctrl+Break or close). Once it comes, every wait of the
// supervisor and of the child processes ends, what they started is ended and
// private folders are removed on the way out; the tool exits with
// ExitStatusForSignal of the signal.
#pragma once

#include <string>

namespace hostsim::cli {

// Takes those requests from now on, in the process that supervises.
void CatchInterruptions();

// The signal that asked to stop, or 0 while none has.
int Interruption();

// The name of a signal as the lines write it: "SIGINT".
std::string SignalName(int number);

}  // namespace hostsim::cli
