// One clear line instead of a silent death when a plug-in stops the process.
#pragma once

namespace hostsim::cli {

// Keeps a handle on standard error as it is now (the host's log capture takes
// fd 2 over later) and installs handlers for the fatal signals.
void InstallCrashGuard();

// What the tool is doing, named in the line a crash writes; the text must
// outlive the phase.
void SetPhase(const char* phase);

}  // namespace hostsim::cli
